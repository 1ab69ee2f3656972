#include "vis/scanline_table.h"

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

} // namespace

void SmoothPass(QImage& image, TScanlineTable& table, bool resetEdges, QRgb edgeColour) {
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return;
    const auto& rows = table.Rows(image);
    const uint32_t edge = 0xFF000000u | edgeColour;
    for (int r = 0; r + 1 < h; ++r) {
        uint32_t* row = rows[size_t(r)];
        const uint32_t* below = rows[size_t(r) + 1];
        for (int x = 1; x + 1 < w; ++x)
            row[x] = Average4(row[x], below[x - 1], below[x], below[x + 1]);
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
