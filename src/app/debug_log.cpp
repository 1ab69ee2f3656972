#include "app/debug_log.h"

#include <QDateTime>
#include <QLocale>

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
std::function<void(const QString&)> g_sink;
} // namespace

void DebugLog(const QString& text) {
    std::function<void(const QString&)> sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink) {
        const QString stamp =
            QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        sink(QStringLiteral("[%1]: %2").arg(stamp, text));
    }
    const QByteArray line = QStringLiteral("Kestrune: %1\n").arg(text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

void SetDebugLogSink(std::function<void(const QString& line)> sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}
