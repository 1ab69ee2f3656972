// config.ini and the other INI files: sections and keys compared without
// regard to case, every write reaching the file at once (written to a sibling
// temporary file and renamed over the old one), unknown keys kept.
//
// A TIniBatch gathers the reads and writes of one file while it lives (the
// start-up, where every window reads its section, and the close, where every
// window writes its section): the file is read once, and written once, still
// atomically, when the last batch on it ends. The bytes written are the ones
// the single writes would have left. Until then the file on disk is the old
// one, so a crash in between leaves the old settings whole.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Told (on the writing thread, with the file's name) when a settings file
// could not be replaced; the old file is then still whole on disk.
void SetSettingsWriteFailedHandler(std::function<void(const QString& fileName)> handler);
// The same for another file of the user's (the playlist at the close).
void ReportFileNotWritten(const QString& fileName);

class TIniFile {
public:
    explicit TIniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;

    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool WriteFloat(const QString& section, const QString& key, double value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const; // key names
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

private:
    QString m_fileName;
};

class TIniBatch {
public:
    explicit TIniBatch(QString fileName);
    ~TIniBatch(); // writes the gathered changes when it is the last batch on the file
    TIniBatch(const TIniBatch&) = delete;
    TIniBatch& operator=(const TIniBatch&) = delete;

    // Writes the changes gathered so far now (the batch stays open); false
    // when the file could not be written.
    bool Flush();

private:
    QString m_fileName;
};
