#include "vis/scanline_table.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KESTRUNE_X86 1
#endif

void TScanlineTable::Build(QImage& image) {
    m_rows.clear();
    m_base = nullptr;
    if (image.isNull())
        return;
    m_base = image.bits(); // detaches a shared image before we keep its rows
    m_rows.reserve(size_t(image.height()));
    for (int r = 0; r < image.height(); ++r)
        m_rows.push_back(reinterpret_cast<uint32_t*>(image.scanLine(r)));
}

const std::vector<uint32_t*>& TScanlineTable::Rows(QImage& image) {
    if (image.isNull() || image.bits() != m_base || int(m_rows.size()) != image.height())
        Build(image);
    return m_rows;
}

namespace {

// Average of four pixels per colour channel; red and blue share one 32-bit
// word (each sum fits its 16-bit lane), green takes another.
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t rb =
        ((a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu)) >> 2;
    const uint32_t g = ((a & 0xFF00u) + (b & 0xFF00u) + (c & 0xFF00u) + (d & 0xFF00u)) >> 2;
    return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0xFF00u);
}

// The pixels left over after the wide steps, one by one.
void SmoothTail(uint32_t* row, const uint32_t* below, int x, int w) {
    for (; x + 1 < w; ++x)
        row[x] = Average4(row[x], below[x - 1], below[x], below[x + 1]);
}

// An opaque row of one colour: averaging it with a row below of the same
// colour changes nothing, and most rows of a trace's picture are such.
bool PlainRowScalar(const uint32_t* row, int w) {
    const uint32_t first = row[0];
    if ((first >> 24) != 0xFFu)
        return false;
    uint32_t diff = 0;
    for (int x = 1; x < w; ++x)
        diff |= row[x] ^ first;
    return diff == 0;
}

#if defined(KESTRUNE_X86)
// One row: row[x] = Average4(row[x], below[x-1], below[x], below[x+1]) for
// x in 1..w-2, several pixels at a time (the row below is not written, so the
// result is the same to the bit). A step whose four inputs are one opaque
// colour averages to that colour: it is left as it is, which is most of a
// trace's picture.
void SmoothRowSse2(uint32_t* row, const uint32_t* below, int w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 1;
    for (; x + 4 < w; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x - 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + 1));
        const __m128i opaque = _mm_or_si128(a, alpha);
        const __m128i same =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(a, opaque), _mm_cmpeq_epi32(b, opaque)),
                          _mm_and_si128(_mm_cmpeq_epi32(c, opaque), _mm_cmpeq_epi32(d, opaque)));
        if (_mm_movemask_epi8(same) == 0xFFFF)
            continue;
        // Each channel widened to 16 bits: the sum of four bytes fits.
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                          _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero))),
            2);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                          _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero))),
            2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
    }
    SmoothTail(row, below, x, w);
}

bool PlainRowSse2(const uint32_t* row, int w) {
    const uint32_t first = row[0];
    if ((first >> 24) != 0xFFu)
        return false;
    const __m128i ref = _mm_set1_epi32(int(first));
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(row + x);
        const __m128i diff = _mm_or_si128(_mm_or_si128(_mm_xor_si128(_mm_loadu_si128(p), ref),
                                                       _mm_xor_si128(_mm_loadu_si128(p + 1), ref)),
                                          _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(p + 2), ref),
                                                       _mm_xor_si128(_mm_loadu_si128(p + 3), ref)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
    return PlainRowScalar(row + x - (x > 0), w - x + (x > 0));
}

// The same eight pixels at a time, where the processor has AVX2.
__attribute__((target("avx2"))) void SmoothRowAvx2(uint32_t* row, const uint32_t* below, int w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int x = 1;
    for (; x + 8 < w; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x - 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x + 1));
        const __m256i opaque = _mm256_or_si256(a, alpha);
        const __m256i same = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi32(a, opaque), _mm256_cmpeq_epi32(b, opaque)),
            _mm256_and_si256(_mm256_cmpeq_epi32(c, opaque), _mm256_cmpeq_epi32(d, opaque)));
        if (_mm256_movemask_epi8(same) == -1)
            continue;
        // Unpacking and packing both stay within 128-bit halves: the pixel
        // order comes out as it went in.
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(
                _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero))),
            2);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(
                _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero))),
            2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), alpha));
    }
    SmoothTail(row, below, x, w);
}

__attribute__((target("avx2"))) bool PlainRowAvx2(const uint32_t* row, int w) {
    const uint32_t first = row[0];
    if ((first >> 24) != 0xFFu)
        return false;
    const __m256i ref = _mm256_set1_epi32(int(first));
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const auto* p = reinterpret_cast<const __m256i*>(row + x);
        const __m256i diff =
            _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(p), ref),
                                            _mm256_xor_si256(_mm256_loadu_si256(p + 1), ref)),
                            _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(p + 2), ref),
                                            _mm256_xor_si256(_mm256_loadu_si256(p + 3), ref)));
        if (!_mm256_testz_si256(diff, diff))
            return false;
    }
    return PlainRowScalar(row + x - (x > 0), w - x + (x > 0));
}

struct TRowOps {
    void (*smooth)(uint32_t*, const uint32_t*, int);
    bool (*plain)(const uint32_t*, int);
};

TRowOps RowOps() {
    static const TRowOps ops = __builtin_cpu_supports("avx2")
                                   ? TRowOps{SmoothRowAvx2, PlainRowAvx2}
                                   : TRowOps{SmoothRowSse2, PlainRowSse2};
    return ops;
}
#else
void SmoothRowScalar(uint32_t* row, const uint32_t* below, int w) {
    SmoothTail(row, below, 1, w);
}

struct TRowOps {
    void (*smooth)(uint32_t*, const uint32_t*, int);
    bool (*plain)(const uint32_t*, int);
};

TRowOps RowOps() {
    return {SmoothRowScalar, PlainRowScalar};
}
#endif

} // namespace

void SmoothPass(QImage& image, TScanlineTable& table, bool resetEdges, QRgb edgeColour) {
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return;
    const TRowOps ops = RowOps();
    const auto& rows = table.Rows(image);
    const uint32_t edge = 0xFF000000u | edgeColour;
    bool rowPlain = ops.plain(rows[0], w);
    for (int r = 0; r + 1 < h; ++r) {
        uint32_t* row = rows[size_t(r)];
        const uint32_t* below = rows[size_t(r) + 1];
        const bool belowPlain = ops.plain(below, w); // read before the row below is smoothed
        if (!(rowPlain && belowPlain && row[0] == below[0]))
            ops.smooth(row, below, w);
        rowPlain = belowPlain;
        if (resetEdges) {
            row[0] = edge;
            row[w - 1] = edge;
        }
    }
    if (resetEdges) {
        uint32_t* last = rows[size_t(h) - 1];
        for (int x = 0; x < w; ++x)
            last[x] = edge;
    }
}
