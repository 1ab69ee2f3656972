// Walks the pages of an Ogg file for the tests: offsets, lacing and checksums.
#pragma once

#include "tags/byte_source.h"
#include "tags/ogg_crc.h"

#include <QByteArray>
#include <QList>

#include <cstring>

struct TestOggPage {
    qsizetype offset = 0;
    QByteArray lacing;
    qsizetype size = 0; // header + lacing + data
    bool crcOk = false;
};

// Pages from `start` on; stops at the first byte run that is no page.
inline QList<TestOggPage> OggPages(const QByteArray& file, qsizetype start = 0) {
    QList<TestOggPage> pages;
    qsizetype at = start;
    while (at + 27 <= file.size() && file.mid(at, 4) == "OggS") {
        TestOggPage p;
        p.offset = at;
        const int n = uint8_t(file[at + 26]);
        if (at + 27 + n > file.size())
            break;
        p.lacing = file.mid(at + 27, n);
        qsizetype body = 0;
        for (char v : p.lacing)
            body += uint8_t(v);
        p.size = 27 + n + body;
        if (at + p.size > file.size())
            break;
        QByteArray page = file.mid(at, p.size);
        const uint32_t stored = ReadLE32(reinterpret_cast<const uint8_t*>(page.constData()) + 22);
        std::memset(page.data() + 22, 0, 4);
        p.crcOk = OggCrc(reinterpret_cast<const uint8_t*>(page.constData()), size_t(page.size())) ==
                  stored;
        pages.append(p);
        at += p.size;
    }
    return pages;
}
