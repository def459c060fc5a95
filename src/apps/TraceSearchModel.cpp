#include "TraceSearchModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "Module.h"
#include "NativePath.h"
#include "ReportText.h"
#include "SaveAs.h"
#include "SaveFolder.h"
#include "WorkPool.h"

#include <QDateTime>
#include <QLocale>
#include <QtConcurrent>

TraceSearchModel::TraceSearchModel(QObject *parent)
    : QObject(parent),
      m_finder([](const QString &q, const TraceRoots &roots, bool *cut, int *unnamed) {
          return TraceSearch::findTraces(q, roots, cut, unnamed);
      }),
      m_status(
          QStringLiteral("Type a bundle ID, vendor name, app name, or any word to search for."))
{
    m_results = makeList(QString());
}

void TraceSearchModel::setFinder(Finder finder)
{
    m_finder = std::move(finder);
}

ScanListModel *TraceSearchModel::makeList(const QString &q)
{
    ScanListModel::Scanner scanner = [](const ScanOptionsMap &) {
        return QtFuture::makeReadyFuture(QList<ScanItem>());
    };
    if (!q.isEmpty()) {
        // The settings are read here, on the GUI thread; the search runs on a worker.
        Finder finder = m_finder;
        const TraceRoots roots = TraceRoots::current();
        const std::shared_ptr<std::atomic_int> cut = m_cut;
        const std::shared_ptr<std::atomic_int> unnamed = m_unnamed;
        scanner = [finder, q, roots, cut, unnamed](const ScanOptionsMap &) {
            return QtConcurrent::run(workPool(), [finder, q, roots, cut, unnamed] {
                bool wasCut = false;
                int leftOut = 0;
                QList<ScanItem> rows =
                    finder ? finder(q, roots, &wasCut, &leftOut) : QList<ScanItem>();
                cut->store(wasCut ? roots.maxNameMatches : 0);
                unnamed->store(leftOut);
                return rows;
            });
        };
    }
    auto *list = new ScanListModel(Module::Traces, QString(), {}, std::move(scanner), this);
    list->setActionVerb(QStringLiteral("Remove"));
    return list;
}

void TraceSearchModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
}

void TraceSearchModel::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void TraceSearchModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void TraceSearchModel::purgeRetired()
{
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if ((*it)->isBusy()) {
            ++it;
            continue;
        }
        (*it)->deleteLater();
        it = m_retired.erase(it);
    }
}

QFuture<void> TraceSearchModel::search()
{
    const QString q = m_query.trimmed();
    if (q.size() < 3) {
        setStatus(QStringLiteral("Type at least three characters to start searching."));
        return QtFuture::makeReadyFuture();
    }
    const quint64 generation = ++m_generation;
    setBusy(true);
    setStatus(QStringLiteral("Searching…"));

    // Each search says for itself whether it was cut: a slower earlier one can't speak for it.
    m_cut = std::make_shared<std::atomic_int>(0);
    m_unnamed = std::make_shared<std::atomic_int>(0);
    const std::shared_ptr<std::atomic_int> cut = m_cut;
    const std::shared_ptr<std::atomic_int> unnamed = m_unnamed;
    ScanListModel *list = makeList(q);
    if (m_results)
        m_retired.append(m_results);
    m_results = list;
    emit resultsChanged();
    purgeRetired();

    return Continuation::after(list->scan()).then(this, [this, generation, list, q, cut, unnamed] {
        purgeRetired();
        if (generation != m_generation)
            return;
        // A cut list says so: otherwise it reads as every trace there is.
        const int limit = cut->load();
        const QString more = limit > 0 ? QStringLiteral(" · only the first %1 files named like it "
                                                        "are listed; type more of the name to "
                                                        "narrow it")
                                             .arg(limit)
                                       : QString();
        // Names that are not text can't be acted on safely, so they are left out, and said so.
        const int leftOut = unnamed->load();
        const QString unshown =
            leftOut > 0 ? QStringLiteral(" · ") + NativePath::leftOutText(leftOut) : QString();
        setStatus(counted(list->itemCount(), QStringLiteral("trace")) + QStringLiteral(" of “") +
                  q + QStringLiteral("”") + more + unshown);
        setBusy(false);
    });
}

void TraceSearchModel::startSearch()
{
    (void)search();
}

QString TraceSearchModel::markdownReport() const
{
    using ReportText::markdownEscaped;
    QString text = QStringLiteral("# Korvane trace report: “") + markdownEscaped(m_query) +
                   QStringLiteral("”\n");
    text +=
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + QLatin1Char('\n');
    text += QLatin1Char('\n');
    for (const QString &group : m_results->groups()) {
        text += QStringLiteral("## ") + markdownEscaped(group) + QLatin1Char('\n');
        for (const ScanItem &row : m_results->itemsInGroup(group)) {
            text += QStringLiteral("- ") + markdownEscaped(row.path.value_or(row.title)) +
                    QStringLiteral("  ·  ") + markdownEscaped(row.subtitle) + QStringLiteral("  ·  ") +
                    sharedByteFormatter().string(row.bytes) + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QFuture<bool> TraceSearchModel::exportReport(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    return Continuation::after(saveLater(path, markdownReport().toUtf8()))
        .then(this, [this](const QString &problem) {
            if (!problem.isEmpty())
                setStatus(QStringLiteral("Could not save the report: ") + problem);
            return problem.isEmpty();
        });
}

QString TraceSearchModel::reportFileName() const
{
    // A slash in the query would turn the proposed name into a path elsewhere.
    return ReportText::proposedFileName(QStringLiteral("korvane-traces-") + m_query,
                                        QStringLiteral(".md"));
}

QUrl TraceSearchModel::documentsFolder() const
{
    return QUrl::fromLocalFile(saveFolder());
}

QUrl TraceSearchModel::reportFileUrl() const
{
    return proposedSaveFile(reportFileName());
}
