// Finds and prepares the cover of the file that starts playing, on a worker:
// the embedded or folder picture is decoded and scaled once (a cache keyed by
// the picture's hash keeps the result), and written to Temp/ as
// "cover-<sha1>.<ext>" for the desktop's media controls. The GUI thread only
// asks and receives; it never decodes or scales a picture.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class TCoverLoader : public QObject {
    Q_OBJECT
public:
    // `tempFolder` with a trailing "/"; pictures are scaled to fit `maxSide`.
    explicit TCoverLoader(QString tempFolder, int maxSide = 256, QObject* parent = nullptr);
    ~TCoverLoader() override;

    // GUI thread: the cover of this file is wanted (a newer call wins).
    void Request(const QString& fileName);
    // The result of the last request that finished.
    const QString& FileName() const { return m_fileName; }
    const QImage& Image() const { return m_image; }
    const QString& ArtFile() const { return m_artFile; } // empty without a cover
    // Blocks until the worker is idle (tests and shut-down).
    bool WaitIdle(int timeoutMs);

Q_SIGNALS:
    // The request for `fileName` finished; the image is null without a cover.
    void coverReady(const QString& fileName);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QString m_fileName;
    QImage m_image;
    QString m_artFile;
};
