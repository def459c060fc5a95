#pragma once

#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A listener on 127.0.0.1 that stands for the outside world a text's markup could make the app
// reach (<img src="http://...">): it counts every connection and keeps the first line of each
// request. While it lives, the hostile texts (HostileHome) point their markup at it.
class MarkupBeacon
{
public:
    MarkupBeacon();
    ~MarkupBeacon();
    MarkupBeacon(const MarkupBeacon &) = delete;
    MarkupBeacon &operator=(const MarkupBeacon &) = delete;

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>/<name>"
    [[nodiscard]] QUrl url(const QString &name) const;

    // Every connection made so far, each as the first line of what it sent (or "a connection"
    // when it sent nothing yet); connections still waiting to be taken are taken first.
    [[nodiscard]] QStringList requests();
    // Only the connections whose request line has come whole, each as that line.
    [[nodiscard]] QStringList wholeRequests();

    // What requests() says of a connection that has sent no whole line yet.
    static constexpr char kConnectionOnly[] = "a connection";
    static constexpr qint64 kLongestLine = 200;

private:
    void take();

    QTcpServer m_server;
    QStringList m_requests;
};
