#pragma once

#include "KnowsRecords.h"
#include "SQLResult.h"
#include "StoreAccess.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Where the data trail reads its records.
struct KnowsPaths
{
    QString downloads;
    QString appUsage;
    QString zshHistory;
    QString bashHistory;
    QString safariHistory;
    QString chromeHistory;

    // The records of a home folder. Chrome's history is the macOS one, else Google Chrome's
    // or Chromium's under .config, whichever exists first.
    [[nodiscard]] static KnowsPaths forHome(const QString &home);
};

// What the Mac records about its user: downloads and where they came from, the Spotlight
// index state, app usage time, remembered Wi-Fi networks, shell and browser history, and
// what Spotlight stored about one file; the download record and the shell history can be
// cleared. Gathers in one pass off the GUI thread and publishes everything at once.
class KnowsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList downloads READ downloadsVariant NOTIFY gathered)
    Q_PROPERTY(int downloadCount READ downloadCount NOTIFY gathered)
    // Why the download record could not be read (no record on this system, or an error);
    // empty when it was, so a count of 0 means nothing was recorded.
    Q_PROPERTY(QString downloadsNotChecked READ downloadsNotChecked NOTIFY gathered)
    Q_PROPERTY(QString spotlightStatus READ spotlightStatus NOTIFY gathered)
    Q_PROPERTY(QVariantList appUsage READ appUsageVariant NOTIFY gathered)
    Q_PROPERTY(bool knowledgeNeedsFDA READ knowledgeNeedsFDA NOTIFY gathered)
    // Why the app-usage timeline and the browser history are empty, when they are: the real
    // cause (no database, one that holds something else, one that may not be read).
    Q_PROPERTY(QString appUsageNote READ appUsageNote NOTIFY gathered)
    Q_PROPERTY(QString historyNote READ historyNote NOTIFY gathered)
    Q_PROPERTY(QStringList wifiNetworks READ wifiNetworks NOTIFY gathered)
    Q_PROPERTY(qint64 shellCount READ shellCount NOTIFY gathered)
    Q_PROPERTY(QStringList shellRecent READ shellRecent NOTIFY gathered)
    Q_PROPERTY(QVariantList visits READ visitsVariant NOTIFY gathered)
    Q_PROPERTY(qint64 safariCount READ safariCount NOTIFY gathered)
    Q_PROPERTY(qint64 chromeCount READ chromeCount NOTIFY gathered)
    // Why the last clear of the download history left it as it was; empty otherwise.
    Q_PROPERTY(QString clearStatus READ clearStatus NOTIFY clearStatusChanged)
    // Why a shell history was not emptied; empty when every one was.
    Q_PROPERTY(QString shellClearStatus READ shellClearStatus NOTIFY shellClearStatusChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    Q_PROPERTY(QString inspectPath READ inspectPath NOTIFY inspectChanged)
    Q_PROPERTY(QVariantList inspectFields READ inspectFieldsVariant NOTIFY inspectChanged)

public:
    using Download = KnowsDownload;
    using Visit = KnowsVisit;
    using AppUsage = KnowsAppUsage;
    using Field = KnowsField;

    // The result of one gathering pass.
    struct Gathered
    {
        QList<Download> downloads;
        QString downloadsNotChecked;
        QString spotlight;
        QList<AppUsage> appUsage;
        // Full Disk Access is what keeps the app-usage database out (never off macOS).
        bool knowledgeNeedsFDA = false;
        QString appUsageNote;
        QString historyNote;
        QStringList wifi;
        qint64 shellCount = 0;
        QStringList shellRecent;
        QList<Visit> visits;
        qint64 safariCount = 0;
        qint64 chromeCount = 0;
    };

    explicit KnowsModel(QObject *parent = nullptr);

    // Tests point the model at a fixture home's records.
    void setPaths(const KnowsPaths &paths) { m_paths = paths; }
    [[nodiscard]] const KnowsPaths &paths() const { return m_paths; }

    [[nodiscard]] const QList<Download> &downloads() const { return m_data.downloads; }
    [[nodiscard]] QVariantList downloadsVariant() const;
    [[nodiscard]] int downloadCount() const { return int(m_data.downloads.size()); }
    [[nodiscard]] QString downloadsNotChecked() const { return m_data.downloadsNotChecked; }
    [[nodiscard]] QString spotlightStatus() const { return m_data.spotlight; }
    [[nodiscard]] const QList<AppUsage> &appUsage() const { return m_data.appUsage; }
    [[nodiscard]] QVariantList appUsageVariant() const;
    [[nodiscard]] bool knowledgeNeedsFDA() const { return m_data.knowledgeNeedsFDA; }
    [[nodiscard]] QString appUsageNote() const { return m_data.appUsageNote; }
    [[nodiscard]] QString historyNote() const { return m_data.historyNote; }
    [[nodiscard]] QStringList wifiNetworks() const { return m_data.wifi; }
    [[nodiscard]] qint64 shellCount() const { return m_data.shellCount; }
    [[nodiscard]] QStringList shellRecent() const { return m_data.shellRecent; }
    [[nodiscard]] const QList<Visit> &visits() const { return m_data.visits; }
    [[nodiscard]] QVariantList visitsVariant() const;
    [[nodiscard]] qint64 safariCount() const { return m_data.safariCount; }
    [[nodiscard]] qint64 chromeCount() const { return m_data.chromeCount; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QString clearStatus() const { return m_clearStatus; }
    [[nodiscard]] QString shellClearStatus() const { return m_shellClearStatus; }
    [[nodiscard]] bool hasLoaded() const { return m_hasLoaded; }
    [[nodiscard]] QString inspectPath() const { return m_inspectPath; }
    [[nodiscard]] const QList<Field> &inspectFields() const { return m_inspectFields; }
    [[nodiscard]] QVariantList inspectFieldsVariant() const;

    // Gathers every record again; when reloads overlap, the newest one's records stay and
    // isLoading holds until it has finished.
    QFuture<void> reload();
    // Asks Spotlight about one file. A slower earlier inspection never replaces the fields
    // of the file named in inspectPath.
    QFuture<void> inspect(const QString &path);
    // Empties the download record's event table, then reloads.
    QFuture<void> clearDownloadHistory();
    // Empties the zsh and bash history files that exist, then reloads.
    QFuture<void> clearShellHistory();

    Q_INVOKABLE void startReload();
    Q_INVOKABLE void startInspect(const QString &path);
    Q_INVOKABLE void startClearDownloadHistory();
    Q_INVOKABLE void startClearShellHistory();

    // One full gathering pass. Blocks.
    [[nodiscard]] static Gathered gather(const KnowsPaths &paths);
    // The gathered texts as labels may be given them (cut and marked).
    static void shownOnly(Gathered &gathered);

    // The pieces of the pass, pure where they can be.
    [[nodiscard]] static QList<Download> parseDownloads(const SQLResult &result);
    // The usage rows.
    [[nodiscard]] static QList<AppUsage> parseAppUsage(const SQLResult &result);
    // What the timeline says when it has no rows, from the database's state and its read.
    [[nodiscard]] static QString appUsageNote(StoreAccess::State state, const SQLResult &result);
    // What the history says when it has no visits, from the two browsers' databases.
    [[nodiscard]] static QString historyNote(StoreAccess::State safari, StoreAccess::State chrome);
    [[nodiscard]] static QString spotlightCommand();
    [[nodiscard]] static QString wifiScript();
    [[nodiscard]] static QStringList parseWifi(const QString &output);
    // The last lines of a history file, read with a bound; empty for anything but a
    // readable regular file.
    [[nodiscard]] static QString historyTail(const QString &path);
    static constexpr int kHistoryLines = 600;
    static constexpr qint64 kHistoryReadLimit = qint64(1) << 20;
    // One history file's tail: adds its line count and its newest commands.
    static void addHistory(const QString &output, qint64 &count, QStringList &recent);
    [[nodiscard]] static QString commandOfHistoryLine(const QString &line);
    [[nodiscard]] static qint64 parseCount(const SQLResult &result);
    [[nodiscard]] static QList<Visit> parseSafariVisits(const SQLResult &result);
    [[nodiscard]] static QList<Visit> parseChromeVisits(const SQLResult &result);
    [[nodiscard]] static QList<Visit> mergeVisits(const QList<Visit> &safari,
                                                  const QList<Visit> &chrome);
    [[nodiscard]] static QString inspectCommand(const QString &path);
    [[nodiscard]] static QList<Field> parseMdls(const QString &output);
    [[nodiscard]] static QString label(const QString &spotlightKey);
    [[nodiscard]] static QString clearDownloadsCommand(const QString &path);

    // The eight attributes an inspection asks for.
    [[nodiscard]] static QStringList inspectKeys();

    // Text tests of the pass: a whole floating-point number in the C locale, and a whole
    // decimal integer with an optional sign.
    [[nodiscard]] static std::optional<double> parseNumber(const QString &text);
    [[nodiscard]] static std::optional<qint64> parseInteger(const QString &text);
    // Seconds since 2001-01-01 UTC, and Chrome's microseconds since 1601-01-01 UTC; invalid
    // for a text that is no number above 0.
    [[nodiscard]] static QDateTime fromReferenceDate(const QString &text);
    [[nodiscard]] static QDateTime fromChromeTime(const QString &text);

signals:
    void gathered();
    void isLoadingChanged();
    void clearStatusChanged();
    void shellClearStatusChanged();
    void hasLoadedChanged();
    void inspectChanged();

private:
    void setClearStatus(const QString &status);
    void setShellClearStatus(const QString &status);
    void setLoading(bool loading);

    KnowsPaths m_paths;
    Gathered m_data;
    bool m_isLoading = false;
    QString m_clearStatus;
    QString m_shellClearStatus;
    bool m_hasLoaded = false;
    QString m_inspectPath;
    QList<Field> m_inspectFields;
    int m_reloads = 0;
    int m_inspections = 0;
};
