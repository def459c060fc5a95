#pragma once

#include "AdvisorModel.h"
#include "LogFinding.h"
#include "LogSevCount.h"
#include "LogSource.h"
#include "LogSourceStat.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The logs tool: seven fixed log sources read as plain text, the one chosen and its text,
// and the results of a log analysis (counts per source, findings) that the logs screen, its
// cards and the dashboard read. Reads run off the GUI thread; only the newest read of a
// source lands.
class LogsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(LogSource selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE selectId NOTIFY selectedChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(AdvisorModel *advisor READ advisor CONSTANT)
    Q_PROPERTY(QVariantList stats READ statsVariant NOTIFY statsChanged)
    Q_PROPERTY(QVariantList findings READ findingsVariant NOTIFY findingsChanged)
    Q_PROPERTY(bool analyzed READ analyzed NOTIFY analyzedChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QString scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(bool aiParseFailed READ aiParseFailed NOTIFY aiParseFailedChanged)
    Q_PROPERTY(int highCount READ highCount NOTIFY findingsChanged)
    Q_PROPERTY(QVariantList breakdown READ breakdownVariant NOTIFY findingsChanged)
    Q_PROPERTY(QVariantList sources READ sourcesVariant CONSTANT)
    // Logs of the last analysis that gave at least one entry: only those were checked.
    Q_PROPERTY(int readCount READ readCount NOTIFY statsChanged)
    // Why the last analysis checked nothing (read once one has run); empty when it read a log.
    Q_PROPERTY(QString notCheckedText READ notCheckedText NOTIFY statsChanged)
    // What the last clear did: how many reports went to the Trash and how many did not, or
    // why the folder was refused. Empty before a clear.
    Q_PROPERTY(QString clearStatus READ clearStatus NOTIFY clearStatusChanged)

public:
    explicit LogsModel(QObject *parent = nullptr);

    // The seven sources, in their fixed order.
    [[nodiscard]] static QList<LogSource> sources();
    [[nodiscard]] QVariantList sourcesVariant() const;

    [[nodiscard]] LogSource selected() const { return m_selected; }
    void setSelected(const LogSource &source);
    [[nodiscard]] QString selectedId() const { return m_selected.id; }
    // Chooses the source with that id and reads it; nothing for an unknown id.
    Q_INVOKABLE void selectId(const QString &id);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] AdvisorModel *advisor() const { return m_advisor; }
    [[nodiscard]] const QList<LogSourceStat> &stats() const { return m_stats; }
    void setStats(const QList<LogSourceStat> &stats);
    [[nodiscard]] QVariantList statsVariant() const;
    [[nodiscard]] const QList<LogFinding> &findings() const { return m_findings; }
    void setFindings(const QList<LogFinding> &findings);
    [[nodiscard]] QVariantList findingsVariant() const;
    [[nodiscard]] bool analyzed() const { return m_analyzed; }
    [[nodiscard]] bool scanning() const { return m_scanning; }
    [[nodiscard]] QString scanProgress() const { return m_scanProgress; }
    [[nodiscard]] bool aiParseFailed() const { return m_aiParseFailed; }

    [[nodiscard]] int highCount() const;
    [[nodiscard]] int readCount() const;
    [[nodiscard]] QString notCheckedText() const;
    // What the last analysis could not read for want of a tool or file (a source's needs).
    [[nodiscard]] const QStringList &missingNeedsRead() const { return m_missing; }
    void setMissingNeedsRead(const QStringList &missing);
    // The stat with the most errors and warnings; the first of equals.
    [[nodiscard]] std::optional<LogSourceStat> noisiest() const;
    Q_INVOKABLE [[nodiscard]] QVariant noisiestVariant() const;
    // Findings per severity, high first, severities without findings left out.
    [[nodiscard]] QList<LogSevCount> breakdown() const;
    [[nodiscard]] QVariantList breakdownVariant() const;

    // Reads the selected source into text.
    QFuture<void> load();
    Q_INVOKABLE void startLoad();
    // Moves the files of the selected source's folder to the Trash (the screen asks first),
    // then reads it again. Nothing for a source that has no folder. The folder is walked by
    // descriptor with no link followed: one that is a link, or lies below one, is refused and
    // clearStatus says why.
    QFuture<void> clear();
    Q_INVOKABLE void startClear();
    [[nodiscard]] QString clearStatus() const { return m_clearStatus; }
    // The clear's status line for the reports moved and those left.
    [[nodiscard]] static QString clearSummary(qsizetype moved, qsizetype notMoved,
                                              const QString &firstError);
    // Reads every source, counts error and warning lines and flags what stands out.
    QFuture<void> analyze();
    Q_INVOKABLE void startAnalyze();

    static const QString quietText;
    // What a source's command printed, or why there is nothing: a quiet log, or a log this
    // system can't read. Blocks; safe on any thread.
    [[nodiscard]] static QString readSource(const LogSource &source);
    // What a source's command printed, with a bound: a command that prints more ends with a
    // line that says it was cut. Blocks.
    [[nodiscard]] static QString runSource(const LogSource &source);
    // The parts of a source this system lacks; empty when it can be read.
    [[nodiscard]] static QStringList missingNeeds(const LogSource &source);
    // The analysis over the sources' texts (id to text; a source left out was not readable).
    [[nodiscard]] static LogSourceStat countLines(const LogSource &source, const QString &text);
    // Apps named by several of the crash reports (each report one file, named by its own
    // bytes), then the sources with error lines.
    [[nodiscard]] static QList<LogFinding> findingsFrom(const QList<LogSourceStat> &stats,
                                                        const QList<QByteArray> &crashReports);

signals:
    void selectedChanged();
    void textChanged();
    void isLoadingChanged();
    void statsChanged();
    void findingsChanged();
    void analyzedChanged();
    void scanningChanged();
    void scanProgressChanged();
    void aiParseFailedChanged();
    void clearStatusChanged();

private:
    void setText(const QString &text);
    void setLoading(bool loading);
    void setAnalyzed(bool analyzed);
    void setScanning(bool scanning);
    void setScanProgress(const QString &progress);
    void setClearStatus(const QString &status);

    LogSource m_selected;
    QString m_text;
    bool m_isLoading = false;
    AdvisorModel *m_advisor = nullptr;
    QList<LogSourceStat> m_stats;
    QList<LogFinding> m_findings;
    QStringList m_missing;
    bool m_analyzed = false;
    bool m_scanning = false;
    QString m_scanProgress;
    bool m_aiParseFailed = false;
    QString m_clearStatus;
    // Reads started so far: only the newest writes the text and ends the loading state.
    quint64 m_loads = 0;
};
