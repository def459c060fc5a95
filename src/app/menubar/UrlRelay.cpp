#include "UrlRelay.h"

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// A link is short; anything longer is not one of ours and is dropped unread.
constexpr qint64 maxLinkBytes = 8 * 1024;

bool isOurLink(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("korvane");
}

} // namespace

UrlRelay::UrlRelay(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

UrlRelay::~UrlRelay() = default;

QString UrlRelay::defaultServerName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("korvane-") + (user.isEmpty() ? QStringLiteral("user") : user);
}

QUrl UrlRelay::linkFromArguments(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (isOurLink(url))
            return url;
    }
    return {};
}

bool UrlRelay::sendToRunning(const QUrl &link, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(link.toEncoded() + '\n');
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool UrlRelay::listen()
{
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    // Only this user may connect: another account must not drive our app.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // A name left behind by a crashed instance: nobody answers it, so take it over.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > maxLinkBytes) {
                    socket->abort();
                    return;
                }
                while (socket->canReadLine()) {
                    const QUrl url(QString::fromUtf8(socket->readLine().trimmed()),
                                   QUrl::StrictMode);
                    if (isOurLink(url))
                        emit linkReceived(url);
                }
            });
        }
    });
    return true;
}

bool UrlRelay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
        if (isOurLink(url)) {
            emit linkReceived(url);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
