#include "UrlRelay.h"

#include "PrivateTemp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileOpenEvent>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A link is short; anything longer is not one of ours and is dropped unread.
constexpr qint64 maxLinkBytes = 8 * 1024;

bool isOurLink(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("korvane");
}

// Whether the process at the other end of a connected local socket runs as this user: another
// account's listener must not receive our links, nor its client drive our app.
bool peerIsThisUser(const QLocalSocket &socket)
{
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    const int fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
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
    // A full path in a folder only this user may enter, never a bare name in the shared
    // temporary folder, which another account could take first: the user's runtime folder
    // (as it is: never changed), else one of ours named for the user's id.
    QString folder = userRuntimeFolder();
    if (folder.isEmpty())
        folder = ownClosedFolder(QDir::tempPath() + QStringLiteral("/korvane-relay-") +
                                 QString::number(::getuid()));
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/korvane.relay");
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
    if (m_serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
    socket.write(link.toEncoded() + '\n');
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool UrlRelay::listen()
{
    if (m_server)
        return true;
    if (m_serverName.isEmpty())
        return false;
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
            if (!peerIsThisUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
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
