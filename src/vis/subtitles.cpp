/*
 * Loads a subtitle file into timed cues. Decode chooses UTF-8, UTF-16 or Latin-1 from the bytes,
 * and Parse chooses one format parser by looking at the text. Each parser yields start and end
 * milliseconds plus text for Add, which drops bad or surplus cues and strips, trims and cuts the
 * text. TextAt joins every cue active at a given time.
 */
#include "vis/subtitles.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kMaxTimeMs = int64_t(1000) * 3600 * 1000; // a thousand hours

// Digits only, at most 9 of them (no sign, no overflow).
int64_t Number(QStringView s) {
    // Returns -1 for empty input, more than 9 characters or any non-digit, so callers treat a
    // negative result as failure: "007" gives 7, "1a" gives -1.
    if (s.isEmpty() || s.size() > 9)
        return -1;
    int64_t v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

QString Cut(QString text) {
    if (text.size() > TSubtitles::kMaxCueChars)
        text.truncate(TSubtitles::kMaxCueChars);
    return text;
}

// Removes <tags> whose name is one of the markup subtitle files use, and
// SubStation's {\...} override blocks. A '<' without its '>' stays.
QString StripMarkup(const QString& text) {
    // Tag names must match whole: "<bold>" and "<br>" stay, because the name must be followed by
    // whitespace or '>'.
    static const QRegularExpression tags(
        QStringLiteral("</?\\s*(i|b|u|s|font|span|c|v|ruby|rt|p)(\\s[^<>]*)?>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression overrides(QStringLiteral("\\{\\\\[^{}]*\\}"));
    QString out = text;
    out.remove(tags);
    out.remove(overrides);
    return out;
}

void Add(std::vector<TSubtitleCue>& cues, int64_t start, int64_t end, QString text) {
    // Markup is stripped before trimming, so a cue made only of tags is kept with empty text,
    // which TextAt skips.
    if (start < 0 || end <= start || cues.size() >= TSubtitles::kMaxCues)
        return;
    cues.push_back({start, end, Cut(StripMarkup(text).trimmed())});
}

QStringList Lines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

// ---- SubRip: "n", "start --> end", text lines up to an empty line
std::vector<TSubtitleCue> ParseSubRip(const QStringList& lines) {
    std::vector<TSubtitleCue> cues;
    // Any line containing "-->" counts as a timing line even if its times fail to parse; ParseTime
    // then gives -1 and Add drops the cue.
    const auto timing = [](const QString& line, int64_t* start, int64_t* end) {
        const qsizetype arrow = line.indexOf(QLatin1String("-->"));
        if (arrow < 0)
            return false;
        *start = TSubtitles::ParseTime(QStringView(line).left(arrow).trimmed());
        // Position hints may follow the end time.
        QStringView rest = QStringView(line).mid(arrow + 3).trimmed();
        const qsizetype space = rest.indexOf(u' ');
        *end = TSubtitles::ParseTime(space < 0 ? rest : rest.left(space));
        return true;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        int64_t start, end;
        if (!timing(lines[i], &start, &end))
            continue;
        QStringList text;
        qsizetype chars = 0;
        qsizetype j = i + 1;
        for (; j < lines.size() && !lines[j].trimmed().isEmpty(); ++j) {
            int64_t s2, e2;
            if (timing(lines[j], &s2, &e2))
                break; // the blank line before the next cue is missing
            // Lines are collected while fewer than kMaxCueChars have been gathered, each cut to
            // that length, so the joined text can run past the limit until Cut trims it.
            if (chars < TSubtitles::kMaxCueChars) {
                text << lines[j].trimmed().left(TSubtitles::kMaxCueChars);
                chars += text.last().size();
            }
        }
        // A cue number before the next timing line is not text.
        if (j < lines.size() && !text.isEmpty() && Number(text.last()) >= 0 &&
            lines[j].contains(QLatin1String("-->")))
            text.removeLast();
        Add(cues, start, end, text.join(u'\n'));
        i = j - 1;
    }
    return cues;
}

// ---- SubStation: "Dialogue: Layer,Start,End,Style,...,Text" after a Format line
std::vector<TSubtitleCue> ParseSubStation(const QStringList& lines) {
    std::vector<TSubtitleCue> cues;
    // These defaults apply until a Format line is seen; each Format line sets the indices for the
    // Dialogue lines after it.
    int startField = 1, endField = 2, textField = 9;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Format:"), Qt::CaseInsensitive)) {
            const QStringList fields = line.mid(7).split(u',');
            for (int f = 0; f < fields.size(); ++f) {
                const QString name = fields[f].trimmed().toLower();
                if (name == u"start")
                    startField = f;
                else if (name == u"end")
                    endField = f;
                else if (name == u"text")
                    textField = f;
            }
            continue;
        }
        if (!line.startsWith(QLatin1String("Dialogue:"), Qt::CaseInsensitive))
            continue;
        const QString body = line.mid(9);
        // The text is the last field and may hold commas itself.
        QStringList fields = body.split(u',');
        if (fields.size() <= std::max({startField, endField, textField}))
            continue;
        // Everything from the text field on is joined back with commas:
        // "0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi, there" gives "Hi, there" from 1000 to 2000
        // ms.
        const QString text = fields.mid(textField).join(u',');
        QString shown = text;
        shown.replace(QLatin1String("\\N"), QLatin1String("\n"));
        shown.replace(QLatin1String("\\n"), QLatin1String("\n"));
        shown.replace(QLatin1String("\\h"), QLatin1String(" "));
        Add(cues, TSubtitles::ParseTime(QStringView(fields[startField]).trimmed()),
            TSubtitles::ParseTime(QStringView(fields[endField]).trimmed()), shown);
    }
    return cues;
}

// ---- MicroDVD: "{start}{end}line|line" in frames (the rate from a
// "{1}{1}23.976" first line, else 25); SubViewer: "start,end" then a line.
std::vector<TSubtitleCue> ParseMicroDvd(const QStringList& lines) {
    static const QRegularExpression cue(QStringLiteral("^\\{(\\d{1,9})\\}\\{(\\d{1,9})\\}(.*)$"));
    std::vector<TSubtitleCue> cues;
    // Frames become milliseconds as frame * 1000 / fps, rounded: frame 250 is 10000 ms at 25 fps
    // and 10427 ms at 23.976.
    double fps = 25;
    bool first = true;
    for (const QString& raw : lines) {
        const QRegularExpressionMatch m = cue.match(raw.trimmed());
        if (!m.hasMatch())
            continue;
        const int64_t a = m.captured(1).toLongLong();
        const int64_t b = m.captured(2).toLongLong();
        QString text = m.captured(3);
        // Only the first matching line may set the rate, and only with both frame numbers 0 or 1
        // and a rate between 1 and 1000; that line is then not a cue.
        if (first) {
            first = false;
            bool ok = false;
            const double rate = text.trimmed().toDouble(&ok);
            if (ok && a <= 1 && b <= 1 && rate > 1 && rate < 1000) {
                fps = rate;
                continue;
            }
        }
        static const QRegularExpression styles(QStringLiteral("\\{[a-zA-Z]:[^{}]*\\}"));
        text.remove(styles);
        text.replace(u'|', u'\n');
        Add(cues, std::llround(double(a) * 1000 / fps), std::llround(double(b) * 1000 / fps), text);
    }
    return cues;
}

std::vector<TSubtitleCue> ParseSubViewer(const QStringList& lines) {
    std::vector<TSubtitleCue> cues;
    // A "start,end" line takes the next line as its text, and both lines are consumed. Lines
    // starting with '[' and lines whose times fail are skipped one at a time.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0 || line.startsWith(u'['))
            continue;
        const int64_t start = TSubtitles::ParseTime(QStringView(line).left(comma));
        const int64_t end = TSubtitles::ParseTime(QStringView(line).mid(comma + 1));
        if (start < 0 || end < 0)
            continue;
        QString text = lines[i + 1].trimmed();
        text.replace(QLatin1String("[br]"), QLatin1String("\n"), Qt::CaseInsensitive);
        Add(cues, start, end, text);
        ++i;
    }
    return cues;
}

// ---- SAMI: "<SYNC Start=ms>" blocks; each ends where the next starts
std::vector<TSubtitleCue> ParseSami(const QString& text) {
    static const QRegularExpression sync(
        QStringLiteral("<sync\\s+start\\s*=\\s*\"?(\\d{1,9})\"?[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^<>]*>"));
    std::vector<TSubtitleCue> cues;
    struct Block {
        int64_t start;
        qsizetype from, to;
    };
    std::vector<Block> blocks;
    auto it = sync.globalMatch(text);
    // Each block runs from the end of its sync tag to the start of the next one; the last block
    // runs to the end of the text.
    while (it.hasNext() && blocks.size() < TSubtitles::kMaxCues) {
        const QRegularExpressionMatch m = it.next();
        if (!blocks.empty())
            blocks.back().to = m.capturedStart();
        blocks.push_back({m.captured(1).toLongLong(), m.capturedEnd(), text.size()});
    }
    for (size_t b = 0; b < blocks.size(); ++b) {
        QString body = text.mid(blocks[b].from, std::min<qsizetype>(blocks[b].to - blocks[b].from,
                                                                    TSubtitles::kMaxCueChars * 4));
        body.replace(br, QStringLiteral("\n"));
        // <br> must become a break before all other tags are removed, or it would vanish with
        // them.
        body.remove(anyTag);
        body.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
        body.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
        QStringList lines;
        for (const QString& l : Lines(body))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        if (lines.isEmpty())
            continue; // a blank block only ends the one before
        // The last block has no next start, so it lasts 4000 ms: a start of 12000 ends at 16000.
        const int64_t end = b + 1 < blocks.size() ? blocks[b + 1].start : blocks[b].start + 4000;
        Add(cues, blocks[b].start, end, lines.join(u'\n'));
    }
    return cues;
}

bool LooksLikeUtf16(const QByteArray& bytes, bool* littleEndian) {
    // At most the first 4096 bytes are examined, rounded down to an even count; fewer than 4 bytes
    // give no guess.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (n < 4)
        return false;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        zeroEven += bytes[i] == 0;
        zeroOdd += bytes[i + 1] == 0;
    }
    const qsizetype pairs = n / 2;
    // Little-endian when at least 40% of odd bytes are zero and under 10% of even bytes are: with
    // 100 pairs, that means 40 or more zero odd bytes and at most 9 zero even bytes.
    if (zeroOdd * 10 >= pairs * 4 && zeroEven * 10 < pairs) {
        *littleEndian = true;
        return true;
    }
    if (zeroEven * 10 >= pairs * 4 && zeroOdd * 10 < pairs) {
        *littleEndian = false;
        return true;
    }
    return false;
}

} // namespace

int64_t TSubtitles::ParseTime(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 40)
        return -1;
    // The fraction after the last ',' or '.'.
    int64_t fractionMs = 0;
    // One fraction digit counts tenths and two count hundredths: "1:02.5" is 62500 ms and
    // "1:02.05" is 62050 ms.
    const qsizetype sep = std::max(text.lastIndexOf(u','), text.lastIndexOf(u'.'));
    QStringView clock = text;
    if (sep >= 0) {
        const QStringView fraction = text.mid(sep + 1);
        if (fraction.isEmpty() || fraction.size() > 3 || Number(fraction) < 0)
            return -1;
        fractionMs = Number(fraction);
        if (fraction.size() == 1)
            fractionMs *= 100;
        else if (fraction.size() == 2)
            fractionMs *= 10;
        clock = text.left(sep);
    }
    const QList<QStringView> parts = clock.split(u':');
    // Two parts are minutes and seconds, and three are hours, minutes and seconds. Minutes or
    // seconds above 59 are refused; hours are not.
    if (parts.size() < 2 || parts.size() > 3)
        return -1;
    int64_t units[3] = {0, 0, 0};
    const qsizetype offset = 3 - parts.size();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const int64_t v = Number(parts[i]);
        if (v < 0)
            return -1;
        units[offset + i] = v;
    }
    if (units[1] > 59 || units[2] > 59)
        return -1;
    const int64_t ms = ((units[0] * 60 + units[1]) * 60 + units[2]) * 1000 + fractionMs;
    return ms <= kMaxTimeMs ? ms : -1;
}

QString TSubtitles::Decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    bool littleEndian = true;
    if (LooksLikeUtf16(bytes, &littleEndian)) {
        QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE
                                            : QStringConverter::Utf16BE);
        return decoder.decode(bytes);
    }
    // The whole buffer is decoded at once; any invalid UTF-8 sends the entire file to Latin-1,
    // which maps every byte.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

std::vector<TSubtitleCue> TSubtitles::Parse(const QString& text) {
    const QStringList lines = Lines(text);
    // The order matters: a SAMI file whose text contains "-->" still goes to ParseSami. Otherwise
    // a first non-blank line starting with '{' selects MicroDVD, and anything else is read as
    // SubViewer.
    if (text.contains(QLatin1String("<SAMI"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("<SYNC"), Qt::CaseInsensitive))
        return ParseSami(text);
    if (text.contains(QLatin1String("Dialogue:"), Qt::CaseInsensitive))
        return ParseSubStation(lines);
    if (text.contains(QLatin1String("-->")))
        return ParseSubRip(lines);
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        if (t.startsWith(u'{'))
            return ParseMicroDvd(lines);
        break;
    }
    return ParseSubViewer(lines);
}

bool TSubtitles::Load(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most kMaxFileBytes; a file that fails to open returns false and leaves the old cues
    // in place.
    m_cues = Parse(Decode(file.read(kMaxFileBytes)));
    return true;
}

QString TSubtitles::TextAt(int64_t ms) const {
    QStringList shown;
    // The end is excluded, so at 2000 ms a cue ending at 2000 is gone and one starting at 2000
    // shows; overlapping cues stack one per line.
    for (const TSubtitleCue& cue : m_cues)
        if (cue.startMs <= ms && ms < cue.endMs && !cue.text.isEmpty())
            shown << cue.text;
    return shown.join(u'\n');
}
