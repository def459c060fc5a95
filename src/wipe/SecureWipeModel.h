#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Erasing files for good with every copy macOS keeps. Other screens hand it files with
// "Wipe for good…"; the wipe itself comes with its own tool.
class SecureWipeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QList<QUrl> targets READ targets NOTIFY targetsChanged)

public:
    explicit SecureWipeModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<QUrl> &targets() const { return m_targets; }
    // Appends each file that is not a target yet, in order.
    Q_INVOKABLE void add(const QList<QUrl> &urls);

signals:
    void targetsChanged();

private:
    QList<QUrl> m_targets;
};
