#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The Trash watch: offers a cleanup when an app is dropped in the Trash. Its state is completed by
// its own tool; for now only what the app shell needs.
class SentinelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(
        QVariantList trashedApps READ trashedApps WRITE setTrashedApps NOTIFY trashedAppsChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit SentinelModel(QObject *parent = nullptr);

    [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool value);
    [[nodiscard]] QVariantList trashedApps() const { return m_trashedApps; }
    void setTrashedApps(const QVariantList &value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);

signals:
    void isEnabledChanged();
    void trashedAppsChanged();
    void statusChanged();

private:
    bool m_isEnabled = false;
    QVariantList m_trashedApps;
    QString m_status = QStringLiteral("Off");
};
