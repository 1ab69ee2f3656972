// Subtitles from a text file: SubRip (.srt, .psb), SubStation (.ssa, .ass),
// SAMI (.smi) and MicroDVD / SubViewer (.sub). The file may be UTF-8,
// UTF-16 (with or without a byte-order mark) or Latin-1. Anything that does
// not parse is skipped: a cue needs a start and an end that are plain,
// non-negative times with the end after the start; markup is removed, what
// is left of it unbalanced stays as text; a cue keeps at most kMaxCueChars
// characters so a huge line cannot stall the drawing.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TSubtitleCue {
    int64_t startMs = 0;
    int64_t endMs = 0;
    QString text; // lines joined with '\n'
};

class TSubtitles {
public:
    static constexpr qsizetype kMaxFileBytes = 32 * 1024 * 1024;
    static constexpr qsizetype kMaxCueChars = 4000;
    static constexpr size_t kMaxCues = 200000;

    // Text of a file's bytes: byte-order marks, UTF-16 without one, UTF-8,
    // else Latin-1.
    static QString Decode(const QByteArray& bytes);
    // Cues of the text in file order; the format is found from the text.
    static std::vector<TSubtitleCue> Parse(const QString& text);
    // A time "hh:mm:ss,mmm" (also "." before the fraction, "mm:ss.mmm",
    // centiseconds "h:mm:ss.cc"); -1 when it is not a plain time.
    static int64_t ParseTime(QStringView text);

    // Replaces the cues with the file's; false (cues kept) when it cannot be
    // read. An existing file without cues empties them.
    bool Load(const QString& fileName);
    void SetCues(std::vector<TSubtitleCue> cues) { m_cues = std::move(cues); }
    bool IsEmpty() const { return m_cues.empty(); }
    const std::vector<TSubtitleCue>& Cues() const { return m_cues; }
    // Every cue shown at ms (start <= ms < end), in file order, one per line.
    QString TextAt(int64_t ms) const;

private:
    std::vector<TSubtitleCue> m_cues;
};
