#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;

// One running Korvane per user: the first start listens on a local socket, a later start
// hands its "korvane:" link to it and ends. On macOS the system delivers links as open-URL
// events, which the relay also receives.
class UrlRelay : public QObject
{
    Q_OBJECT

public:
    explicit UrlRelay(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~UrlRelay() override;

    // A path in a folder only this user may enter, so users of one machine never reach each
    // other's app (the peer at either end is checked too). Empty when there is no such folder:
    // then no link is relayed and every start runs on its own.
    [[nodiscard]] static QString defaultServerName();
    // The first "korvane:" link among the command-line arguments, if any.
    [[nodiscard]] static QUrl linkFromArguments(const QStringList &arguments);

    // Hands the link to a running instance; false when none answers.
    [[nodiscard]] bool sendToRunning(const QUrl &link, int timeoutMs = 1000) const;
    // Starts listening for later starts; false when the name cannot be taken.
    bool listen();

signals:
    void linkReceived(const QUrl &link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};
