/*
 * Writes user files through QSaveFile, so the old file stays until the new one is complete, and
 * copies unreadable files aside before anything replaces them. Both write paths share a test hook
 * that writes half the bytes and then fails as a full disk would; every failure is logged and its
 * temporary file discarded.
 */
#include "app/safe_file.h"

#include "app/debug_log.h"
#include "app/safe_file_stream.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

namespace {
std::mutex g_faultMutex;
std::function<bool(const QString&)> g_fault;

// Without a hook nothing fails; the hook runs under its mutex.
bool FaultFor(const QString& path) {
    std::lock_guard lock(g_faultMutex);
    return g_fault && g_fault(path);
}

QByteArray ReadAll(const QString& path, bool* ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}
// The buffer goes out first: a disk that takes only part of it (full, or a
// size limit) makes the write short, which the commit alone does not see,
// and the cut file would replace the whole one.
bool Commit(QSaveFile& file, const QString& path) {
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        DebugLog(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        DebugLog(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        DebugLog(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    const bool fault = FaultFor(path);
    // With the fault only half goes out, so the size test fails; "|| fault" still fails empty
    // data, where half of 0 is 0.
    const qsizetype want = fault ? bytes.size() / 2 : bytes.size();
    if (file.write(bytes.constData(), want) != bytes.size() || fault) {
        DebugLog(
            QStringLiteral("Cannot write %1: %2")
                .arg(path, fault ? QStringLiteral("No space left on device") : file.errorString()));
        file.cancelWriting();
        return false;
    }
    return Commit(file, path);
}

bool WriteFileAtomically(const QString& path,
                         const std::function<bool(const TByteSink&)>& produce) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        DebugLog(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    const bool fault = FaultFor(path);
    bool failed = false;
    // After one short write every later call returns false without writing, whatever piece the
    // producer is on.
    const TByteSink sink = [&](const char* data, qint64 size) {
        if (failed)
            return false;
        const qint64 want = fault ? size / 2 : size;
        failed = file.write(data, want) != size || fault;
        return !failed;
    };
    // A producer that ignores the sink's answer and returns true still fails here through failed.
    if (!produce(sink) || failed) {
        DebugLog(
            QStringLiteral("Cannot write %1: %2")
                .arg(path, fault ? QStringLiteral("No space left on device") : file.errorString()));
        file.cancelWriting();
        return false;
    }
    return Commit(file, path);
}

QString KeepAside(const QString& path) {
    bool ok = false;
    const QByteArray bytes = ReadAll(path, &ok);
    if (!ok)
        return {};
    // Tries "<path>.bad", then "<path>.1.bad" up to "<path>.999.bad"; when all are taken by other
    // contents, none is made.
    for (int n = 0; n < 1000; ++n) {
        const QString aside =
            n == 0 ? path + QStringLiteral(".bad") : QStringLiteral("%1.%2.bad").arg(path).arg(n);
        if (QFileInfo::exists(aside)) {
            bool same = false;
            // same must hold too: an unreadable copy reads as empty bytes, which would equal an
            // empty file.
            if (ReadAll(aside, &same) == bytes && same)
                return aside;
            continue;
        }
        if (!WriteFileAtomically(aside, bytes))
            return {};
        DebugLog(QStringLiteral("%1 could not be read; kept as %2").arg(path, aside));
        return aside;
    }
    return {};
}

void SetFileWriteFault(std::function<bool(const QString& path)> fault) {
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}
