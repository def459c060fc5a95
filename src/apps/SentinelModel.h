#pragma once

#include "InstalledApp.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QFileSystemWatcher;

// The Trash watch: while on, every app bundle that arrives in the Trash is collected, so the
// user can clear out what it left behind. Apps already there when watching starts are never
// reported. Lives on the GUI thread; writes nothing.
class SentinelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QVariantList trashedApps READ trashedAppsVariant NOTIFY trashedAppsChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    explicit SentinelModel(QObject *parent = nullptr);
    // The folder watched: the Trash (trashFolder()) unless set, a fixture in tests.
    void setTrashFolder(const QString &folder);

    [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
    [[nodiscard]] const QList<InstalledApp> &trashedApps() const { return m_trashedApps; }
    [[nodiscard]] QVariantList trashedAppsVariant() const;
    [[nodiscard]] QString status() const { return m_status; }
    // The paths (their own bytes) of the bundles met in the Trash.
    [[nodiscard]] const QSet<QByteArray> &seen() const { return m_seen; }

    // Starts watching, or says in status why the Trash can't be watched.
    Q_INVOKABLE void start();
    // Stops watching; the collected apps stay listed.
    Q_INVOKABLE void stop();
    // Drops every listed entry with the app's id (InstalledApp::id()).
    Q_INVOKABLE void dismiss(const QString &appID);
    // Lists the Trash again and collects the bundles not seen before. Their Info.plists are
    // outside files, read on the pool: the future ends once they are listed, after those of
    // every earlier call, in the order the Trash showed them.
    QFuture<void> trashChanged();
    // The image source of a listed bundle's own icon, by its id; empty when it has none that
    // reads.
    Q_INVOKABLE [[nodiscard]] QString iconSource(const QString &appID) const;
    // The app bundles at the top of the Trash, in listing order, as their paths' own bytes.
    [[nodiscard]] QList<QByteArray> appsInTrash() const;

signals:
    void isEnabledChanged();
    void trashedAppsChanged();
    void statusChanged();

private:
    [[nodiscard]] QString folder() const;
    void setEnabled(bool enabled);
    void setStatus(const QString &status);

    QString m_trashFolder;
    bool m_isEnabled = false;
    QList<InstalledApp> m_trashedApps;
    // The icon source of each listed bundle, by id, read with the bundle.
    QHash<QString, QString> m_icons;
    // The listing of the last trashChanged(), which the next one's waits for.
    QFuture<void> m_listed;
    QString m_status = QStringLiteral("Off");
    QFileSystemWatcher *m_source = nullptr;
    QSet<QByteArray> m_seen;
};
