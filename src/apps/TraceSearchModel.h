#pragma once

#include "ScanListModel.h"
#include "TraceSearch.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

// The search for every trace of an app or vendor by free text: the rows of the last search
// as a cleaning list, the status line and a Markdown report. Lives on the GUI thread.
class TraceSearchModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // A new list for every search.
    Q_PROPERTY(ScanListModel *results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    // The search behind every new list, run on a worker; tests give fixtures.
    // Sets *cut when it listed only the first names of more than it may list, and *unnamed
    // to the names it left out because they are not text.
    using Finder = std::function<QList<ScanItem>(const QString &query, const TraceRoots &roots,
                                                 bool *cut, int *unnamed)>;

    explicit TraceSearchModel(QObject *parent = nullptr);
    void setFinder(Finder finder);

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] ScanListModel *results() const { return m_results; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString status() const { return m_status; }

    // Searches for the trimmed query in a new list. A later search wins: an earlier one still
    // running never writes its rows or status over it.
    QFuture<void> search();
    Q_INVOKABLE void startSearch();

    // The query as typed and the rows of the list, as Markdown.
    Q_INVOKABLE [[nodiscard]] QString markdownReport() const;
    // Writes markdownReport() to a file, whole or not at all. A failure shows in status.
    // Off the GUI thread (a save flushes the disk); true once saved.
    QFuture<bool> exportReport(const QUrl &file);
    Q_INVOKABLE void startExportReport(const QUrl &file) { (void)exportReport(file); }
    // The file name proposed for the report.
    Q_INVOKABLE [[nodiscard]] QString reportFileName() const;
    // Where the report dialog opens.
    Q_INVOKABLE [[nodiscard]] QUrl documentsFolder() const;
    // The file the save dialog proposes: reportFileName() in documentsFolder(), read when
    // the dialog opens so it names the query of that moment.
    Q_INVOKABLE [[nodiscard]] QUrl reportFileUrl() const;

signals:
    void queryChanged();
    void resultsChanged();
    void isBusyChanged();
    void statusChanged();

private:
    [[nodiscard]] ScanListModel *makeList(const QString &q);
    void setBusy(bool busy);
    void setStatus(const QString &status);
    // Drops replaced lists once nothing runs on them any more.
    void purgeRetired();

    Finder m_finder;
    // The name limit the latest search ran into; 0 while it listed every name.
    std::shared_ptr<std::atomic_int> m_cut = std::make_shared<std::atomic_int>(0);
    // The names the latest search left out because they are not text.
    std::shared_ptr<std::atomic_int> m_unnamed = std::make_shared<std::atomic_int>(0);
    QString m_query;
    ScanListModel *m_results = nullptr;
    QList<ScanListModel *> m_retired;
    bool m_isBusy = false;
    QString m_status;
    // Bumped by every search, so a late end of an older one changes nothing.
    quint64 m_generation = 0;
};
