// Row start addresses of a 32-bit bitmap (row 0 at the top), and the
// smoothing pass that runs over them: it softens traces and lets them glow
// upward by one row per frame.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

class TScanlineTable {
public:
    // Rebuilt by the owners whenever the bitmap changes size; Rows() also
    // rebuilds it should the bitmap's storage have moved since.
    void Build(QImage& image);
    const std::vector<uint32_t*>& Rows(QImage& image);

private:
    std::vector<uint32_t*> m_rows;
    const uchar* m_base = nullptr;
};

// For each row from the top to the second-last, each pixel 1..w-2 and each of
// blue, green and red: (pixel + the three pixels below it) / 4, in place.
// resetEdges (the About display): also set the first and last pixel of each
// processed row, and the whole last row, to edgeColour.
void SmoothPass(QImage& image, TScanlineTable& table, bool resetEdges = false, QRgb edgeColour = 0);
