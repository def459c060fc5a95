#include "PlistViewer.h"

#include "Continuation.h"
#include "PlistText.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtConcurrent>

#include <algorithm>

PlistViewer::PlistViewer(QObject *parent) : QAbstractListModel(parent)
{
    const QString reading = QStringLiteral("Reading…");
    show({reading, lineStarts(reading), false});
    // Each part as it comes, in the order the worker made them: the first lines, then all.
    connect(&m_reading, &QFutureWatcherBase::resultReadyAt, this,
            [this](int index) { show(m_reading.resultAt(index)); });
    // A reading that failed (out of memory on a huge list) ends too, saying so, rather than
    // reading "Reading…" for good.
    connect(&m_reading, &QFutureWatcherBase::finished, this, [this] {
        if (m_complete)
            return;
        const QString why = Continuation::failureText(m_reading.future());
        const QString text = QStringLiteral("This property list could not be shown: %1.")
                                 .arg(why.isEmpty() ? QStringLiteral("it could not be read") : why);
        show({text, lineStarts(text), true});
    });
}

QList<qsizetype> PlistViewer::lineStarts(const QString &text)
{
    QList<qsizetype> starts{0};
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        starts.append(at + 1);
    return starts;
}

void PlistViewer::show(const Shown &shown)
{
    // The whole after its first lines: those stay listed as they are (the view keeps its rows
    // and its place), the rest are added after them, and the last of them may have grown.
    const qsizetype listed = m_starts.size();
    if (!m_complete && shown.complete && listed > 0 && shown.starts.size() >= listed &&
        shown.text.startsWith(m_text) &&
        std::equal(m_starts.cbegin(), m_starts.cend(), shown.starts.cbegin())) {
        const bool more = shown.starts.size() > listed;
        if (more)
            beginInsertRows({}, int(listed), int(shown.starts.size()) - 1);
        m_text = shown.text;
        m_starts = shown.starts;
        m_complete = true;
        if (more)
            endInsertRows();
        emit dataChanged(index(int(listed) - 1), index(int(listed) - 1));
        emit textChanged();
        return;
    }
    beginResetModel();
    m_text = shown.text;
    m_starts = shown.starts;
    m_complete = shown.complete;
    endResetModel();
    emit textChanged();
}

void PlistViewer::load(const QByteArray &data)
{
    if (m_started)
        return;
    m_started = true;
    m_reading.setFuture(QtConcurrent::run(workPool(), [data](QPromise<Shown> &promise) {
        if (std::optional<QString> start = plistTextStart(data, kFirstLines)) {
            QList<qsizetype> starts = lineStarts(*start);
            promise.addResult(Shown{std::move(*start), std::move(starts), false});
        }
        QString text = plistText(data);
        QList<qsizetype> starts = lineStarts(text);
        promise.addResult(Shown{std::move(text), std::move(starts), true});
    }));
}

void PlistViewer::copy() const
{
    if (!m_complete)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_text);
    }
}

int PlistViewer::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_starts.size());
}

QVariant PlistViewer::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_starts.size() || role != int(Role::Line))
        return {};
    const qsizetype start = m_starts[index.row()];
    const qsizetype end =
        index.row() + 1 < m_starts.size() ? m_starts[index.row() + 1] - 1 : m_text.size();
    return shownPart(QStringView(m_text).sliced(start, end - start));
}

QHash<int, QByteArray> PlistViewer::roleNames() const
{
    return {{int(Role::Line), "line"}};
}
