/*
 * Reads this process's memory and CPU figures from Linux and glibc sources; each reader returns
 * nothing rather than a guess when its source fails.
 */
#include "desktop/process_stats.h"

#include <QFile>

#include <chrono>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

std::optional<uint64_t> WorkingSetBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = f.readLine(256).simplified().split(' ');
    bool ok = false;
    // The second statm field counts resident pages: 3000 pages of 4096 bytes give 12288000 bytes.
    const uint64_t residentPages = fields.size() > 1 ? fields[1].toULongLong(&ok) : 0;
    if (!ok)
        return std::nullopt;
    return residentPages * uint64_t(::sysconf(_SC_PAGESIZE));
}

std::optional<TAllocatorStats> AllocatorStats() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // mallinfo2 exists only from glibc 2.33 on; older or other C libraries report nothing.
    const struct mallinfo2 mi = ::mallinfo2();
    TAllocatorStats s;
    // "Blocks size": the bytes in allocated blocks (heap and mapped), not the
    // count of free chunks that ordblks/smblks hold.
    s.blocks = uint64_t(mi.uordblks) + uint64_t(mi.hblkhd);
    s.liveBytes = uint64_t(mi.uordblks) + uint64_t(mi.hblkhd);
    // A replaced allocator (a sanitizer's) answers zeros: no figures then.
    if (s.liveBytes == 0)
        return std::nullopt;
    return s;
#else
    return std::nullopt;
#endif
}

std::optional<int64_t> ProcessCpuTime100ns() {
    struct rusage ru {};
    if (::getrusage(RUSAGE_SELF, &ru) != 0)
        return std::nullopt;
    // For example, 1 s and 250000 us become 10000000 + 2500000 = 12500000 units.
    auto to100ns = [](const timeval& tv) {
        return int64_t(tv.tv_sec) * 10000000 + tv.tv_usec * 10;
    };
    return to100ns(ru.ru_utime) + to100ns(ru.ru_stime);
}

int ProcessorCount() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    // An unknown count falls back to 1, so callers can divide by it.
    return n > 0 ? int(n) : 1;
}

// Reads a monotonic clock, so only the difference between two readings means anything.
int64_t TickCountMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
