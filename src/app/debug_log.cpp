#include "app/debug_log.h"

#include <QDateTime>
#include <QLocale>

#include <cstdio>
#include <mutex>

namespace {
// The sink is called with the lock held, so SetDebugLogSink(nullptr) returns
// only once no call into the old sink is running: a window that removes its
// sink in its destructor is never called while (or after) it is destroyed.
// Recursive: a sink may log itself on the same thread.
std::recursive_mutex g_sinkMutex;
std::function<void(const QString&)> g_sink;
} // namespace

void DebugLog(const QString& text) {
    {
        std::lock_guard lock(g_sinkMutex);
        if (g_sink) {
            const QString stamp =
                QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
            g_sink(QStringLiteral("[%1]: %2").arg(stamp, text));
        }
    }
    const QByteArray line = QStringLiteral("Kestrune: %1\n").arg(text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

void SetDebugLogSink(std::function<void(const QString& line)> sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}
