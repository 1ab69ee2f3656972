/*
 * Picks an output path in the destination folder from the source's base name and the new
 * extension. While that name already exists, NextNumberedName bumps a "(n)" counter in the stem.
 */
#include "library/converter/output_names.h"

#include <QDir>
#include <QFileInfo>

QString NextNumberedName(const QString& name) {
    // The later of the last space and the last '(' is taken as the start of the counter. For "Song
    // (1)" that is the '(' at index 5; for "My Song" it is the space, which has no ')' after it,
    // so " (1)" is appended.
    const qsizetype open =
        std::max(name.lastIndexOf(QLatin1Char(' ')), name.lastIndexOf(QLatin1Char('(')));
    if (open < 0)
        return name + QStringLiteral(" (1)");
    const qsizetype close = name.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return name + QStringLiteral(" (1)");
    bool ok = false;
    const QString digits = name.mid(open + 1, close - open - 1);
    const qlonglong n = digits.toLongLong(&ok);
    // The text between the brackets must be a non-negative number beginning with a digit, so a
    // sign is refused: "Song (x)" becomes "Song (x) (1)" and "Song (+1)" becomes "Song (+1) (1)".
    if (!ok || n < 0 || digits.isEmpty() || !digits.at(0).isDigit())
        return name + QStringLiteral(" (1)");
    // Anything after ')' is kept, and "Song (9)" becomes "Song (10)".
    return name.left(open + 1) + QString::number(n + 1) + name.mid(close);
}

QString OutputPath(const QString& source, const QString& destFolder, const QString& extension) {
    const QDir dest(destFolder);
    // completeBaseName drops only the last suffix, so "a.b.mp3" gives "a.b". A name like ".mp3"
    // has an empty base name and is used whole as the stem.
    QString stem = QFileInfo(source).completeBaseName();
    if (stem.isEmpty())
        stem = QFileInfo(source).fileName();
    QString name = stem + extension;
    // Existence is checked inside the destination folder, and the stem is renumbered from the
    // previous attempt: "Song", then "Song (1)", then "Song (2)".
    for (int renames = 0; dest.exists(name) && renames < 255; ++renames) {
        stem = NextNumberedName(stem);
        name = stem + extension;
    }
    return dest.filePath(name);
}
