#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "ScanListModel.h"

// The uninstaller: an app and every file it left behind. Its state is completed by its own
// tool; for now only what the app shell needs.
class UninstallerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    // The leftovers of the selected app.
    Q_PROPERTY(ScanListModel *traces READ traces NOTIFY tracesChanged)
    // The bundle last handed to inspect(); empty before.
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectedPathChanged)

public:
    explicit UninstallerModel(QObject *parent = nullptr);

    [[nodiscard]] ScanListModel *traces() const { return m_traces; }
    [[nodiscard]] QString selectedPath() const { return m_selectedPath; }

    // Shows an app bundle in the uninstaller. Looking is all it does: removing anything
    // always waits for the user.
    Q_INVOKABLE void inspect(const QUrl &url);

signals:
    void tracesChanged();
    void selectedPathChanged();

private:
    ScanListModel *m_traces = nullptr;
    QString m_selectedPath;
};
