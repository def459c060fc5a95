#pragma once

#include "DeviceModelMediaFile.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DeviceModel;

// What the phone screen does with one file an app search or a deep scan gathered: a copy
// saved where the user chose (written whole and never over a file already there, never inside
// the backup), or opened in the system's default app through a copy in the private temporary
// folder. The backup itself is only read.
class GatheredMedia : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DeviceModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The most files a search or scan gathers; a list this long may have been cut.
    Q_PROPERTY(int listLimit READ listLimit CONSTANT)

public:
    explicit GatheredMedia(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] DeviceModel *vm() const { return m_vm; }
    void setVm(DeviceModel *vm);
    [[nodiscard]] bool busy() const { return m_running > 0; }
    [[nodiscard]] static int listLimit();

    // Whether open() can hand a file of this kind to another app: sound, video and documents;
    // a cache file is raw bytes of its app's own and is only saved.
    Q_INVOKABLE [[nodiscard]] static bool canOpen(const QString &kind);
    // The name a saved or opened copy starts from: the file's own name made one safe file name.
    Q_INVOKABLE [[nodiscard]] static QString copyName(const QString &name);
    Q_INVOKABLE void open(const DeviceModelMediaFile &file);
    Q_INVOKABLE void save(const DeviceModelMediaFile &file, const QUrl &target);

    // The private copy's name for opening: copyName, with the extension of its kind added
    // when its own names another kind, so what opens it follows what the file was found to
    // be. Empty for a kind that isn't opened.
    [[nodiscard]] static QString openName(const QString &name, const QString &kind);
    // Writes bytes as a new file at path in one step: a hidden file beside it first, then
    // moved into place only when no file of that name is there. Empty when written, otherwise
    // the sentence naming the file and why; nothing is left behind then.
    [[nodiscard]] static QString writeNewFile(const QString &path, const QByteArray &bytes);
    // The same with the content written by fill into the new file's descriptor (fill says why
    // when it fails).
    [[nodiscard]] static QString
    writeNewFileWith(const QString &path, const std::function<bool(int fd, QString *why)> &fill);

    // Tests stand in for the system's opener; an empty function restores it.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpenerForTesting(UrlOpener opener);
    // Tests hold a save on its worker just before its file is written; empty: none.
    static void setBeforeWriteForTesting(std::function<void()> hook);

signals:
    void vmChanged();
    void busyChanged();
    // A copy was saved at path.
    void saved(const QString &path);
    // A copy was handed to the system's opener.
    void opened(const QString &path);
    // Opening or saving failed; message says which file and why.
    void failed(bool saving, const QString &message);

private:
    void begin();
    void end();

    QPointer<DeviceModel> m_vm;
    int m_running = 0;
};
