#include "LocalOnlyNetworkFactory.h"

#include "PrivateTemp.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSet>

Q_LOGGING_CATEGORY(lcQmlNetwork, "korvane.qml.network")

// What the managers of one factory share: the URLs already logged.
struct LocalOnlyNetworkFactory::Shared
{
    QMutex mutex;
    QSet<QUrl> logged;
};

namespace {

// The answer to a refused request: an error, delivered as a network error would be (after the
// caller has connected to the reply).
class RefusedReply final : public QNetworkReply
{
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                 QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ContentAccessDenied, QStringLiteral("The app fetches nothing from outside"));
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(ContentAccessDenied);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    [[nodiscard]] qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

class LocalOnlyManager final : public QNetworkAccessManager
{
public:
    LocalOnlyManager(std::shared_ptr<LocalOnlyNetworkFactory::Shared> shared, QObject *parent)
        : QNetworkAccessManager(parent), m_shared(std::move(shared))
    {
    }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override
    {
        if (LocalOnlyNetworkFactory::allows(request.url()))
            return QNetworkAccessManager::createRequest(operation, request, outgoingData);
        refused(request.url());
        return new RefusedReply(operation, request, this);
    }

private:
    void refused(const QUrl &url)
    {
        {
            const QMutexLocker lock(&m_shared->mutex);
            if (m_shared->logged.contains(url))
                return;
            m_shared->logged.insert(url);
        }
        // On the GUI thread, where whoever watches the log (the screen tests) reads it.
        const QString shown = url.toDisplayString().left(300);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [shown] {
                    qCWarning(lcQmlNetwork).noquote()
                        << "refused to fetch" << shown << "for a screen: the app fetches nothing";
                },
                Qt::QueuedConnection);
    }

    std::shared_ptr<LocalOnlyNetworkFactory::Shared> m_shared;
};

} // namespace

LocalOnlyNetworkFactory::LocalOnlyNetworkFactory() : m_shared(std::make_shared<Shared>()) {}

LocalOnlyNetworkFactory::~LocalOnlyNetworkFactory() = default;

QNetworkAccessManager *LocalOnlyNetworkFactory::create(QObject *parent)
{
    return new LocalOnlyManager(m_shared, parent);
}

bool LocalOnlyNetworkFactory::allows(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("qrc"))
        return url.host().isEmpty();
    if (scheme != QLatin1String("file") || !url.host().isEmpty())
        return false;
    // A picture the app decoded or copied for showing; nothing else of the disk.
    const QString path = url.toLocalFile();
    return !path.isEmpty() && isInPrivateTempFolder(path);
}

void LocalOnlyNetworkFactory::install(QQmlEngine *engine)
{
    engine->setNetworkAccessManagerFactory(this);
}
