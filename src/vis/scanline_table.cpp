#include "vis/scanline_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

// One row: row[x] = Average4(row[x], below[x-1], below[x], below[x+1]) for
// x in 1..w-2. The row below is not written, so the pixels can go four at a
// time; the result is the same to the bit.
void SmoothRow(uint32_t* row, const uint32_t* below, int w) {
    int x = 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 < w; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x - 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + 1));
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
#endif
    for (; x + 1 < w; ++x)
        row[x] = Average4(row[x], below[x - 1], below[x], below[x + 1]);
}

// An opaque row of one colour: averaging it with a row below of the same
// colour changes nothing, and most rows of a trace's picture are such.
bool PlainRow(const uint32_t* row, int w) {
    const uint32_t first = row[0];
    if ((first >> 24) != 0xFFu)
        return false;
    for (int x = 1; x < w; ++x)
        if (row[x] != first)
            return false;
    return true;
}

} // namespace

void SmoothPass(QImage& image, TScanlineTable& table, bool resetEdges, QRgb edgeColour) {
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return;
    const auto& rows = table.Rows(image);
    const uint32_t edge = 0xFF000000u | edgeColour;
    bool rowPlain = PlainRow(rows[0], w);
    for (int r = 0; r + 1 < h; ++r) {
        uint32_t* row = rows[size_t(r)];
        const uint32_t* below = rows[size_t(r) + 1];
        const bool belowPlain = PlainRow(below, w); // read before the row below is smoothed
        if (!(rowPlain && belowPlain && row[0] == below[0]))
            SmoothRow(row, below, w);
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
