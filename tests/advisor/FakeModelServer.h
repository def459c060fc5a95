#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

// A stand-in local model server on a loopback port: answers each "METHOD /path" with the
// reply set for it and records what it was sent. A path with no reply set gets 404.
class FakeModelServer : public QObject
{
public:
    enum class Mode {
        Whole,      // status, Content-Length and the body
        Stream,     // 200 with no length, the body's chunks, then the connection closes
        ChunkedCut, // chunked encoding, the chunks, then the connection drops mid-body
        Silent,     // accepts the connection and never answers
        Flood,      // 200 with no length, the body as fast as the peer takes it, then closes
    };

    struct Reply
    {
        Reply(int status = 200, QByteArray body = {}, Mode mode = Mode::Whole,
              QList<QByteArray> chunks = {})
            : status(status), body(std::move(body)), mode(mode), chunks(std::move(chunks))
        {
        }
        int status = 200;
        QByteArray body;
        Mode mode = Mode::Whole;
        QList<QByteArray> chunks; // Stream and ChunkedCut
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
    };

    FakeModelServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { read(socket); });
            }
        });
    }

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    void set(const QByteArray &route, const Reply &reply) { m_replies.insert(route, reply); }
    // A line feed after each piece of text, as both servers send them.
    static QList<QByteArray> lines(const QList<QByteArray> &lines)
    {
        QList<QByteArray> out;
        for (const QByteArray &line : lines)
            out << line + '\n';
        return out;
    }

    QList<Request> requests;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> head = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = head.first().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (const QByteArray &line : head.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            if (name == "content-type")
                request.contentType = value;
        }
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        m_buffers.remove(socket);
        requests << request;
        respond(socket, m_replies.value(request.method + ' ' + request.path,
                                        Reply{404, "not found", Mode::Whole, {}}));
    }

    void respond(QTcpSocket *socket, const Reply &reply)
    {
        const QByteArray statusLine =
            "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Err");
        switch (reply.mode) {
        case Mode::Silent:
            return;
        case Mode::Whole:
            socket->write(statusLine + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                          reply.body);
            break;
        case Mode::Stream:
            socket->write(statusLine + "\r\nContent-Type: text/event-stream\r\n"
                                       "Connection: close\r\n\r\n");
            for (const QByteArray &chunk : reply.chunks)
                socket->write(chunk);
            break;
        case Mode::Flood: {
            // A slice at a time, as the peer reads: a fast server, not one huge copy.
            socket->write(statusLine + "\r\nContent-Type: text/event-stream\r\n"
                                       "Connection: close\r\n\r\n");
            auto sent = std::make_shared<qsizetype>(0);
            const QByteArray body = reply.body;
            const auto more = [socket, sent, body] {
                while (socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < 256 * 1024 && *sent < body.size()) {
                    const qsizetype slice = std::min<qsizetype>(64 * 1024, body.size() - *sent);
                    socket->write(body.constData() + *sent, slice);
                    *sent += slice;
                }
                if (*sent >= body.size())
                    socket->disconnectFromHost();
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        case Mode::ChunkedCut:
            socket->write(statusLine + "\r\nContent-Type: application/x-ndjson\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n");
            for (const QByteArray &chunk : reply.chunks)
                socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
            // No closing chunk: the body is cut off.
            break;
        }
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// What the stand-in servers say, in their formats.
namespace FakeModels {

// A port on the loopback host where nothing listens.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// LM Studio's model list.
inline QByteArray lmList(const QStringList &ids)
{
    QJsonArray data;
    for (const QString &id : ids)
        data.append(QJsonObject{{"id", id}, {"object", "model"}});
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

// One server-sent event line of LM Studio's streamed answer.
inline QByteArray ssePiece(const QString &text)
{
    return "data: " +
           QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                     {"delta", QJsonObject{{"content", text}}}}}}})
               .toJson(QJsonDocument::Compact);
}

} // namespace FakeModels
