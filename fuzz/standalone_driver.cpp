// A small stand-in for libFuzzer's main when the compiler has no libFuzzer:
// runs every seed file given on the command line (files or folders), then a
// bounded number of random mutations of them (bit flips, byte changes,
// insertions, cuts, splices). Deterministic: the seed of the generator is fixed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Every seed and every mutated input goes through this function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
using Bytes = std::vector<uint8_t>;

void AddSeed(const std::filesystem::path& p, std::vector<Bytes>& seeds) {
    std::ifstream in(p, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Applies one to four random edits to a copy of base. Each edit is one of seven kinds, and an edit
// that needs more bytes than the input has does nothing.
Bytes Mutate(const Bytes& base, const std::vector<Bytes>& seeds, std::mt19937& rng) {
    Bytes b = base;
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t n = b.size();
        switch (rng() % 7) {
        case 0:
            if (n)
                b[rng() % n] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            if (n)
                b[rng() % n] = uint8_t(rng());
            break;
        case 2: {
            static const uint8_t specials[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
            if (n >= 4) {
                // at is at most n-4, so the four bytes memset writes stay inside b; with n=4, at
                // is always 0.
                const size_t at = rng() % (n - 3);
                const uint8_t v = specials[rng() % sizeof(specials)];
                std::memset(&b[at], v, 4);
            }
            break;
        }
        case 3:
            // Inserting at rng()%n never appends at the end; an empty input gets its byte at
            // position 0.
            b.insert(b.begin() + long(n ? rng() % n : 0), uint8_t(rng()));
            break;
        case 4:
            if (n)
                b.resize(rng() % n);
            break;
        case 5:
            if (n > 1) {
                // len runs from 1 to 64 and never past the end: with n=10 and at=8, len is 1 or 2.
                const size_t at = rng() % n, len = 1 + rng() % std::min<size_t>(n - at, 64);
                b.erase(b.begin() + long(at), b.begin() + long(at + len));
            }
            break;
        default: {
            // Splice: the tail of a random seed, from a random offset, goes into b. seeds is never
            // empty here because main adds an empty seed when none were found.
            const Bytes& other = seeds[rng() % seeds.size()];
            if (!other.empty()) {
                const size_t from = rng() % other.size();
                const size_t at = n ? rng() % n : 0;
                b.insert(b.begin() + long(at), other.begin() + long(from), other.end());
            }
            break;
        }
        }
    }
    // Caps each input at 1048576 bytes.
    if (b.size() > (1u << 20))
        b.resize(1u << 20);
    return b;
}
}  // namespace

// -runs=N sets the number of mutated runs (10000 by default), other dash arguments are ignored,
// and every other argument is a seed file or a folder searched recursively.
int main(int argc, char** argv) {
    long runs = 10000;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::atol(argv[i] + 6);
            continue;
        }
        if (argv[i][0] == '-')
            continue;
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (auto& f : std::filesystem::recursive_directory_iterator(p, ec))
                if (f.is_regular_file())
                    AddSeed(f.path(), seeds);
        } else if (std::filesystem::is_regular_file(p, ec)) {
            AddSeed(p, seeds);
        }
    }
    // With no seeds, one empty input runs once and is the base of every mutation.
    if (seeds.empty())
        seeds.push_back({});
    for (const Bytes& s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    // Fixed generator seed, so the same seeds and arguments give the same inputs every time.
    std::mt19937 rng(12345);
    for (long r = 0; r < runs; ++r) {
        const Bytes input = Mutate(seeds[rng() % seeds.size()], seeds, rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("fuzz: %zu seeds, %ld mutated runs, no crash\n", seeds.size(), runs);
    return 0;
}
