// A small ICY radio server on 127.0.0.1 built on QTcpServer. It lives on the
// test's (GUI) thread, so it can only answer while that thread's event loop
// runs: a stream that opens at all shows the open did not block the loop.
// Each connection gets the whole body, with a metadata block after every
// MetaInterval bytes, and is then closed (the station goes off the air).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class TIcyServer : public QObject {
public:
    TIcyServer() {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { OnRequest(s); });
        });
    }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }

    QByteArray Body;
    int MetaInterval = 8192;
    std::function<QByteArray(int block)> Metadata = [](int) { return QByteArray(); };
    int AnswerDelayMs = 0;
    int Requests = 0;
    // A station playlist (".pls") served as plain text instead of the stream.
    QByteArray Playlist;

private:
    void OnRequest(QTcpSocket* s) {
        if (s->property("answered").toBool() || !s->peek(8192).contains("\r\n\r\n"))
            return;
        s->setProperty("answered", true);
        ++Requests;
        if (s->peek(64).contains(".pls ")) {
            s->write("HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n" + Playlist);
            s->disconnectFromHost();
            return;
        }
        QTimer::singleShot(AnswerDelayMs, s, [this, s] {
            s->write("ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name:Loopback\r\n"
                     "icy-metaint:" +
                     QByteArray::number(MetaInterval) + "\r\n\r\n");
            for (int at = 0, block = 0; at < Body.size(); at += MetaInterval, ++block) {
                s->write(Body.mid(at, MetaInterval));
                if (at + MetaInterval <= Body.size())
                    s->write(MetaBlock(Metadata(block)));
            }
            s->disconnectFromHost(); // after the pending bytes are written
        });
    }
    static QByteArray MetaBlock(QByteArray text) {
        const int blocks = int((text.size() + 15) / 16);
        text.resize(blocks * 16, '\0');
        return char(blocks) + text;
    }

    QTcpServer server;
};
