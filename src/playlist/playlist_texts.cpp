/*
 * Builds the strings the playlist shows: entry lengths, the counter label and row texts. Two and
 * Five pad numbers with zeros. ShortenPath cuts a path until a caller's fits test accepts it.
 * RowText uses ShortenPath for format 0 and wraps the test so the row-number prefix counts toward
 * the width.
 */
#include "playlist/playlist_texts.h"

#include "playlist/playlist_messages.h"

#include <QStringList>

namespace {
QString Two(int v) {
    return QString::number(v).rightJustified(2, u'0');
}
QString Five(int v) {
    return QString::number(v).rightJustified(5, u'0');
}
} // namespace

QString FormatEntryLength(int32_t seconds) {
    if (seconds < 0)
        return {};
    // Example: 125 seconds shows as [02:05]; 3725 seconds is 3600 or more, so it shows as
    // [01:02:05].
    if (seconds < 3600)
        return u'[' + Two(seconds / 60) + u':' + Two(seconds % 60) + u']';
    return u'[' + Two(seconds / 3600) + u':' + Two(seconds / 60 % 60) + u':' + Two(seconds % 60) +
           u']';
}

QString CounterText(int mode, int focusedIndex, int count, int totalSeconds) {
    if (mode == 1) {
        const int s = qMax(0, totalSeconds);
        // Negative totals count as zero, and the hours wrap at 24 because whole days go in front:
        // 90061 seconds gives 01, the days word, then 01:01:01.
        const QString clock = Two(s / 3600 % 24) + u':' + Two(s / 60 % 60) + u':' + Two(s % 60);
        const QString body = s < 86400
                                 ? u'[' + clock + u']'
                                 : u'[' + Two(s / 86400) + u' ' + MsgDays() + u' ' + clock + u']';
        return MsgTime() + u' ' + body;
    }
    if (count <= 0)
        return QStringLiteral("00000 ") + MsgOf() + QStringLiteral(" 00000");
    return Five(focusedIndex + 1) + u' ' + MsgOf() + u' ' + Five(count);
}

QString ShortenPath(const QString& path, const std::function<bool(const QString&)>& fits) {
    if (!fits || fits(path))
        return path;
    QStringList parts = path.split(u'/');
    const QString root = parts.first(); // empty for an absolute path
    const QString file = parts.last();
    // Drop folders after the root one at a time from the left.
    for (qsizetype drop = 1; drop < parts.size() - 1; ++drop) {
        // With /a/b/c/f.mp3 the parts are "", a, b, c and f.mp3, so drop 1 tries /.../b/c/f.mp3
        // and drop 3 tries /.../f.mp3; the empty root part gives the leading slash.
        const QStringList kept = parts.mid(drop + 1);
        const QString candidate = root + QStringLiteral("/.../") + kept.join(u'/');
        if (fits(candidate))
            return candidate;
    }
    // When even root plus "/.../" plus the file fails, the bare name is returned whether it fits
    // or not.
    return file;
}

QString RowText(const TPlaylistEntry& e, int index, bool numbered, int displayFormat,
                const std::function<bool(const QString&)>& fits) {
    QString text;
    if (numbered)
        text = QString::number(index + 1) + QStringLiteral(". ");
    switch (displayFormat) {
    case 0:
        if (fits) {
            // The lambda tests the number prefix followed by each candidate, so the shortened path
            // leaves room for the prefix.
            const int prefixLength = int(text.size());
            text += ShortenPath(e.fileName(), [&](const QString& candidate) {
                return fits(text.left(prefixLength) + candidate);
            });
        } else {
            text += e.fileName();
        }
        break;
    case 1: {
        const QString name = e.fileName();
        // For a name without "/", lastIndexOf gives -1, so mid(0) keeps the whole name.
        text += name.mid(name.lastIndexOf(u'/') + 1);
        break;
    }
    // Any format other than 0 and 1 shows the trimmed artist and title.
    default:
        text += e.Artist.get().trimmed() + QStringLiteral(" - ") + e.Title.get().trimmed();
        break;
    }
    return text;
}
