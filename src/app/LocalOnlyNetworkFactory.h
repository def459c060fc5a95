#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QUrl>

class QQmlEngine;

// The QML engine's network access: it reaches nothing but the app's own files. Qt Quick fetches
// through it whatever a screen names by URL and does not read itself (a picture of a rich text's
// <img src>, a remote Image or Loader source), so a page title or file name that is laid out as
// markup would otherwise make the app send a request. Every manager it makes refuses each URL
// but the app's resources (qrc:) and files inside its private temporary folder, logs each
// refused URL once (korvane.qml.network, on the GUI thread) and answers it with an error.
// The advisor's connection to a local model server is its own manager, not the engine's.
class LocalOnlyNetworkFactory final : public QQmlNetworkAccessManagerFactory
{
public:
    LocalOnlyNetworkFactory();
    ~LocalOnlyNetworkFactory() override;
    LocalOnlyNetworkFactory(const LocalOnlyNetworkFactory &) = delete;
    LocalOnlyNetworkFactory &operator=(const LocalOnlyNetworkFactory &) = delete;

    // Called on whatever thread the engine asks from (its loader, its picture readers).
    QNetworkAccessManager *create(QObject *parent) override;

    // Whether the engine may fetch url.
    [[nodiscard]] static bool allows(const QUrl &url);

    // Gives engine this factory, before the engine fetches anything; the factory must outlive
    // the engine.
    void install(QQmlEngine *engine);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
