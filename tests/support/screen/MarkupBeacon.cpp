#include "MarkupBeacon.h"

#include "HostileHome.h"

#include <QCoreApplication>
#include <QTcpSocket>

MarkupBeacon::MarkupBeacon()
{
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { take(); });
    HostileHome::setBeaconPort(port());
}

MarkupBeacon::~MarkupBeacon()
{
    HostileHome::setBeaconPort(0);
}

QUrl MarkupBeacon::url(const QString &name) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(name));
}

void MarkupBeacon::take()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        const qsizetype at = m_requests.size();
        m_requests << QString::fromLatin1(kConnectionOnly);
        socket->setParent(&m_server);
        // A request line may come in pieces: it is kept once it is whole (or as long as a
        // request line is ever let be).
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, at] {
            if (at >= m_requests.size() || m_requests.at(at) != kConnectionOnly)
                return;
            if (!socket->canReadLine() && socket->bytesAvailable() < kLongestLine)
                return;
            const QByteArray line = socket->readLine(kLongestLine).trimmed();
            if (!line.isEmpty())
                m_requests[at] = QString::fromLatin1(line);
        });
    }
}

QStringList MarkupBeacon::wholeRequests()
{
    QStringList whole = requests();
    whole.removeAll(QString::fromLatin1(kConnectionOnly));
    return whole;
}

QStringList MarkupBeacon::requests()
{
    QCoreApplication::processEvents();
    // A connection the kernel took but the event loop has not handed over yet counts too.
    while (m_server.waitForNewConnection(0) || m_server.hasPendingConnections())
        take();
    QCoreApplication::processEvents();
    return m_requests;
}
