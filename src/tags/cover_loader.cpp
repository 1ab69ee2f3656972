/*
 * Finds a file's cover on a one-thread pool and hands the result back to the GUI thread. Each
 * Request bumps a shared generation counter. A task whose number is no longer current stops early
 * or drops its result, so only the latest request is delivered. The worker saves the picture to
 * the temp folder under its SHA-1 and decodes and scales it, reusing a small cache keyed by that
 * hash.
 */
#include "tags/cover_loader.h"

#include "tags/cover_art.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

struct TCoverLoader::Shared {
    QString tempFolder;
    int maxSide = 256;
    std::atomic<uint64_t> generation{0};
    std::mutex lock; // guards cache
    QHash<QByteArray, QImage> cache;
    QThreadPool pool;
};

namespace {
// When the cache reaches this many images it is emptied whole, not trimmed one by one.
constexpr int kCacheSize = 16;

QString Extension(const QString& mime) {
    if (mime == u"image/png")
        return QStringLiteral("png");
    if (mime == u"image/gif")
        return QStringLiteral("gif");
    if (mime == u"image/bmp")
        return QStringLiteral("bmp");
    return QStringLiteral("jpg");
}
} // namespace

TCoverLoader::TCoverLoader(QString tempFolder, int maxSide, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->tempFolder = std::move(tempFolder);
    m_shared->maxSide = maxSide;
    // One picture at a time: a newer request only waits for the one under way.
    m_shared->pool.setMaxThreadCount(1);
}

TCoverLoader::~TCoverLoader() {
    // Bumping the generation makes queued tasks return at once, so the wait covers at most the one
    // already running.
    ++m_shared->generation;
    m_shared->pool.waitForDone();
}

bool TCoverLoader::WaitIdle(int timeoutMs) {
    return m_shared->pool.waitForDone(timeoutMs);
}

void TCoverLoader::Request(const QString& fileName) {
    const uint64_t generation = ++m_shared->generation;
    std::shared_ptr<Shared> shared = m_shared;
    QPointer<TCoverLoader> self(this);
    m_shared->pool.start([shared, self, generation, fileName] {
        // Skips a request that a later Request replaced while this one waited in the queue.
        if (shared->generation != generation)
            return;
        QImage image;
        QString artFile;
        const TCoverPicture pic = FindCover(fileName);
        if (!pic.empty() && shared->generation == generation) {
            const QByteArray hash =
                QCryptographicHash::hash(pic.data, QCryptographicHash::Sha1).toHex();
            // Naming the file by the picture's hash means the same picture is written once,
            // however many tracks share it.
            artFile = shared->tempFolder + QStringLiteral("cover-") + QString::fromLatin1(hash) +
                      u'.' + Extension(pic.mime);
            if (!QFile::exists(artFile)) {
                QDir().mkpath(shared->tempFolder);
                QFile out(artFile);
                // A failed or short write removes the partial file and leaves no file name to
                // report.
                if (!out.open(QIODevice::WriteOnly) || out.write(pic.data) != pic.data.size()) {
                    out.remove();
                    artFile.clear();
                }
            }
            {
                const std::lock_guard guard(shared->lock);
                image = shared->cache.value(hash);
            }
            if (image.isNull()) {
                QImage full = QImage::fromData(pic.data);
                if (!full.isNull()) {
                    // Only a larger picture is scaled: 1000 x 500 with maxSide 256 becomes 256 x
                    // 128; smaller ones are kept as they are.
                    image = full.width() > shared->maxSide || full.height() > shared->maxSide
                                ? full.scaled(shared->maxSide, shared->maxSide, Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation)
                                : full;
                    const std::lock_guard guard(shared->lock);
                    if (shared->cache.size() >= kCacheSize)
                        shared->cache.clear();
                    shared->cache.insert(hash, image);
                }
            }
            if (image.isNull())
                artFile.clear(); // no picture a viewer could show
        }
        // A request without a cover also posts its result, with a null image and no file name.
        QMetaObject::invokeMethod(
            self.data(),
            [self, shared, generation, fileName, image, artFile] {
                // Runs on the loader's thread: a loader destroyed or a newer request made in the
                // meantime discards this result.
                if (!self || shared->generation != generation)
                    return;
                self->m_fileName = fileName;
                self->m_image = image;
                self->m_artFile = artFile;
                Q_EMIT self->coverReady(fileName);
            },
            Qt::QueuedConnection);
    });
}
