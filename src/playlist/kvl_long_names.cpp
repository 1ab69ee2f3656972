/*
 * Keeps names too long for a kvl record in a sidecar file keyed by record position.
 * BuildKvlLongNames writes one line per entry with a LongName, ParseKvlLongNames turns the lines
 * back into an index map, and ApplyKvlLongName restores a name only when the record's cut field is
 * a prefix of it. SaveKvlWithLongNames writes the names file before the kvl file and removes an
 * unneeded one only after.
 */
#include "playlist/kvl_long_names.h"

#include "app/safe_file.h"

#include <QFile>
#include <QUrl>

const QByteArray KvlLongNamesHeader = QByteArray("kvl long names 1\n");

QString KvlLongNamesPath(const QString& kvlPath) {
    return kvlPath + QStringLiteral(".longnames");
}

QByteArray BuildKvlLongNames(TEntries entries) {
    QByteArray out;
    qsizetype i = 0;
    for (const auto& e : entries) {
        if (!e->LongName.isEmpty())
            out += QByteArray::number(i) + '\t' + QUrl::toPercentEncoding(e->LongName, "/") + '\n';
        ++i;
    }
    return out.isEmpty() ? out : KvlLongNamesHeader + out;
}

QHash<qsizetype, QString> ParseKvlLongNames(const QByteArray& data) {
    QHash<qsizetype, QString> names;
    if (!data.startsWith(KvlLongNamesHeader))
        return names;
    for (const QByteArray& line : data.mid(KvlLongNamesHeader.size()).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        bool ok = false;
        // Requiring tab > 0 drops lines with no number before a tab, such as the empty piece after
        // the final newline.
        const qsizetype index = tab > 0 ? line.left(tab).toLongLong(&ok) : -1;
        if (ok && index >= 0)
            names.insert(index, QUrl::fromPercentEncoding(line.mid(tab + 1)));
    }
    return names;
}

QByteArray ReadKvlLongNamesFile(const QString& kvlPath) {
    QFile names(KvlLongNamesPath(kvlPath));
    // A bound: a names file is never allowed to take all memory.
    return names.open(QIODevice::ReadOnly) ? names.read(qint64(64) * 1024 * 1024) : QByteArray();
}

bool KvlLongNamesFileHolds(const QString& kvlPath, const QByteArray& longNames) {
    QFile names(KvlLongNamesPath(kvlPath));
    if (longNames.isEmpty())
        return !names.exists();
    return names.open(QIODevice::ReadOnly) && names.size() == longNames.size() &&
           names.readAll() == longNames;
}

void ApplyKvlLongName(TPlaylistEntry& e, const QHash<qsizetype, QString>& names, qsizetype index) {
    // A cut at a character boundary leaves at most 3 bytes of the field free.
    if (names.isEmpty() || e.FileName.size() <= e.FileName.Capacity - 4)
        return;
    const auto found = names.constFind(index);
    // The prefix test compares UTF-8 bytes. A stale entry whose name does not start with the
    // record's text is ignored.
    if (found != names.cend() && found->toUtf8().startsWith(e.FileName.raw()))
        e.setName(*found);
}

bool SaveKvlWithLongNames(const QString& kvlPath, const QByteArray& longNames,
                          const std::function<bool()>& writeKvl) {
    const QString namesPath = KvlLongNamesPath(kvlPath);
    if (!longNames.isEmpty() && !WriteFileAtomically(namesPath, longNames))
        return false;
    if (!writeKvl())
        return false;
    if (longNames.isEmpty() && QFile::exists(namesPath))
        QFile::remove(namesPath);
    return true;
}

QString KeepKvlAside(const QString& kvlPath) {
    const QString kept = KeepAside(kvlPath);
    if (!kept.isEmpty() && QFile::exists(KvlLongNamesPath(kvlPath)))
        KeepAside(KvlLongNamesPath(kvlPath));
    return kept;
}
