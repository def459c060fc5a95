#pragma once

#include "WatchRecords.h"

#include "DeviceModelDomainSummary.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The Apple Watch data tool: the phone backups on this computer (a Watch's data travels inside
// its phone's backup), the one the user picks, and the kinds of Watch data its catalogue
// lists. Encrypted backups are selected but not read: the device tool unlocks them.
class WatchRecoveryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList backups READ backupsValue NOTIFY backupsChanged)
    // undefined while none is selected
    Q_PROPERTY(QVariant selected READ selectedValue NOTIFY selectedChanged)
    Q_PROPERTY(QVariantList watchItems READ watchItemsValue NOTIFY watchItemsChanged)
    // Why the selected backup's file list couldn't be read (the end of a sentence); empty when
    // it was read or not asked for. Nothing is known then of the Watch data it holds.
    Q_PROPERTY(QString fileListProblem READ fileListProblem NOTIFY fileListProblemChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool isReading READ isReading NOTIFY isReadingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // Why the folder last opened by hand was not taken; empty once a backup is opened, picked
    // or looked for again. Said beside the list, which the status line only stands in for.
    Q_PROPERTY(QString openProblem READ openProblem NOTIFY openProblemChanged)
    // Where the folder panel starts: the folder where phone backups are kept.
    Q_PROPERTY(QUrl backupFolderUrl READ backupFolderUrl CONSTANT)

public:
    explicit WatchRecoveryModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<WatchBackup> &backups() const { return m_backups; }
    [[nodiscard]] QVariantList backupsValue() const;
    [[nodiscard]] std::optional<WatchBackup> selected() const { return m_selected; }
    [[nodiscard]] QVariant selectedValue() const;
    [[nodiscard]] const QList<WatchItem> &watchItems() const { return m_watchItems; }
    [[nodiscard]] QVariantList watchItemsValue() const;
    [[nodiscard]] QString fileListProblem() const { return m_fileListProblem; }
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    [[nodiscard]] bool isReading() const { return m_isReading; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString openProblem() const { return m_openProblem; }
    [[nodiscard]] QUrl backupFolderUrl() const;

    // Lists the backups in the backup folder (newest first) and selects the first when none is.
    Q_INVOKABLE void scan();
    // Makes a listed backup (by id) the selected one and reads its Watch items.
    Q_INVOKABLE void select(const QString &id);
    void select(const WatchBackup &backup);
    // Opens a folder the user picked: a backup folder or one holding backup folders.
    Q_INVOKABLE void openFolder(const QUrl &folder);
    void openFolder(const QString &path);

    // The Watch data kinds of per-domain file counts (the device tool's counts of a decrypted
    // backup).
    Q_INVOKABLE static QVariantList watchItemsFromDomainCounts(const QVariantMap &counts);

    // Whether the device tool has this backup open (deviceBackupPath: its open folder or
    // undefined).
    Q_INVOKABLE [[nodiscard]] static bool isOpened(const QVariant &deviceBackupPath,
                                                   const QString &path);
    // The Watch items of an encrypted selection the device tool has open and decrypted, from
    // its per-domain counts (a later entry of a domain replaces an earlier one); none
    // otherwise.
    [[nodiscard]] static std::optional<QList<WatchItem>>
    unlockedItems(const std::optional<WatchBackup> &selected,
                  const std::optional<QString> &deviceBackupPath, bool deviceDecrypted,
                  const QList<DeviceModelDomainSummary> &domains);
    // The same for the screen: undefined when there is no unlocked list. The device values
    // are its open folder, decrypted folder and decrypted manifest (each undefined when none)
    // and its domain summaries.
    Q_INVOKABLE [[nodiscard]] static QVariant unlockedItemsValue(const QVariant &selected,
                                                                 const QVariant &deviceBackupPath,
                                                                 const QVariant &decryptedPath,
                                                                 const QVariant &nativeManifestDB,
                                                                 const QVariantList &domains);

signals:
    void backupsChanged();
    void selectedChanged();
    void watchItemsChanged();
    void fileListProblemChanged();
    void isScanningChanged();
    void isReadingChanged();
    void statusChanged();
    void openProblemChanged();
    // A scan, an open or a read has published its result.
    void finished();

private:
    void setBackups(const QList<WatchBackup> &backups);
    void setSelected(const std::optional<WatchBackup> &backup);
    void setWatchItems(const QList<WatchItem> &items);
    void setFileListProblem(const QString &text);
    void setScanning(bool scanning);
    void setReading(bool reading);
    void setStatus(const QString &text);
    void setOpenProblem(const QString &text);

    QList<WatchBackup> m_backups;
    std::optional<WatchBackup> m_selected;
    QList<WatchItem> m_watchItems;
    QString m_fileListProblem;
    bool m_isScanning = false;
    bool m_isReading = false;
    QString m_status;
    QString m_openProblem;
    // Each catalogue read answers one selection; a read for a backup no longer selected is
    // dropped.
    quint64 m_readRequest = 0;
};
