// A small web server on 127.0.0.1 for the online tests, on the test's own
// (GUI) thread: plain pages and playlists, and paced ICY stations that send
// their audio at about real time with a metadata block after every
// MetaInterval bytes, announcing "<Name> - Song <n>" with n moving on every
// TitleEvery blocks. "/silent" accepts and never answers.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// One paced ICY stream served by TLoopbackWeb, with the defaults used when a test sets only name
// and body.
struct TLoopbackStation {
    QString name;
    QByteArray body;            // MP3 frames
    int bytesPerSecond = 16000; // 128 kbit/s
    // Audio bytes between metadata blocks, sent only to clients that ask for metadata.
    int metaInterval = 4000;
    // Metadata blocks per song number: with 6, blocks 0 to 5 announce Song 1 and blocks 6 to 11
    // Song 2.
    int titleEvery = 6;
};

class TLoopbackWeb : public QObject {
public:
    TLoopbackWeb() {
        // Listening without a port lets the system pick a free one, which Url reads back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, not just one, and answers each socket on its own
            // readyRead.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { OnRequest(s); });
        });
    }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // A later call for the same path replaces the earlier page.
    void Page(const QString& path, const QByteArray& type, const QByteArray& body) {
        m_pages[path] = {type, body};
    }
    void Station(const QString& path, const TLoopbackStation& station) {
        m_stations[path] = station;
    }
    // Zero for a path never requested.
    int Requests(const QString& path) const { return m_requests.value(path); }

private:
    void OnRequest(QTcpSocket* s) {
        // Peeking leaves the bytes buffered until the blank line ending the headers has arrived,
        // and the property makes each socket answered only once.
        if (s->property("answered").toBool() || !s->peek(8192).contains("\r\n\r\n"))
            return;
        s->setProperty("answered", true);
        const QByteArray head = s->readAll();
        // The path is the second space-separated word of the request line, as in "GET /live
        // HTTP/1.1", query included.
        const QString path = QString::fromLatin1(head.split(' ').value(1));
        // Counted before any reply, so "/silent" and unknown paths are counted too.
        ++m_requests[path];
        if (path == QLatin1String("/silent"))
            return;
        if (m_pages.contains(path)) {
            const auto& [type, body] = m_pages[path];
            s->write("HTTP/1.0 200 OK\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            s->disconnectFromHost();
            return;
        }
        if (!m_stations.contains(path)) {
            s->write("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>Not found</h1>");
            s->disconnectFromHost();
            return;
        }
        // A copy, so changing m_stations later does not touch a stream already running.
        const TLoopbackStation st = m_stations[path];
        // Lowercasing makes the header match whatever its case.
        const bool meta = head.toLower().contains("icy-metadata: 1");
        QByteArray reply =
            "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name:" + st.name.toUtf8() +
            "\r\nicy-br:128\r\n";
        if (meta)
            reply += "icy-metaint:" + QByteArray::number(st.metaInterval) + "\r\n";
        s->write(reply + "\r\n");
        // Paced a little faster than real time, so the player never starves.
        auto* timer = new QTimer(s);
        auto sent = std::make_shared<qsizetype>(0);
        auto untilMeta = std::make_shared<int>(st.metaInterval);
        auto block = std::make_shared<int>(0);
        QPointer<QTcpSocket> socket(s);
        connect(timer, &QTimer::timeout, s, [=] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            // For 16000 bytes per second this is 2000 bytes per 100 ms tick, or 20000 bytes per
            // second.
            qsizetype budget = st.bytesPerSecond * 125 / 1000; // per 100 ms, at 1.25x
            while (budget > 0 && *sent < st.body.size()) {
                // A chunk never runs past the next metadata point: with budget 2000 and 4000 bytes
                // until metadata, two ticks reach it exactly.
                const qsizetype n = std::min<qsizetype>(
                    {budget, st.body.size() - *sent, meta ? qsizetype(*untilMeta) : budget});
                socket->write(st.body.mid(*sent, n));
                *sent += n;
                budget -= n;
                if (meta && (*untilMeta -= int(n)) == 0) {
                    *untilMeta = st.metaInterval;
                    QByteArray text = "StreamTitle='" + st.name.toUtf8() + " - Song " +
                                      QByteArray::number(1 + *block / st.titleEvery) +
                                      "';StreamUrl='';";
                    ++*block;
                    // The length byte counts 16-byte units, so the text is padded with zero bytes
                    // to a multiple of 16. A 40-byte text gives 3 units and 48 bytes.
                    const int units = int((text.size() + 15) / 16);
                    text.resize(units * 16, '\0');
                    socket->write(char(units) + text);
                }
            }
            // The connection is closed once the whole body has been sent.
            if (*sent >= st.body.size())
                socket->disconnectFromHost();
        });
        timer->start(100);
    }

    QTcpServer m_server;
    // Path to content type and body.
    QMap<QString, std::pair<QByteArray, QByteArray>> m_pages;
    QMap<QString, TLoopbackStation> m_stations;
    QMap<QString, int> m_requests;
};
