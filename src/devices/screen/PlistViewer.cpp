#include "PlistViewer.h"

#include "Continuation.h"
#include "PlistText.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtConcurrent>

PlistViewer::PlistViewer(QObject *parent) : QAbstractListModel(parent)
{
    const QString reading = QStringLiteral("Reading…");
    show(reading, lineStarts(reading));
}

QList<qsizetype> PlistViewer::lineStarts(const QString &text)
{
    QList<qsizetype> starts{0};
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        starts.append(at + 1);
    return starts;
}

void PlistViewer::show(const QString &text, QList<qsizetype> starts)
{
    beginResetModel();
    m_text = text;
    m_starts = std::move(starts);
    endResetModel();
    emit textChanged();
}

void PlistViewer::load(const QByteArray &data)
{
    if (m_started)
        return;
    m_started = true;
    Continuation::after(QtConcurrent::run(workPool(), [data] {
        QString text = plistText(data);
        QList<qsizetype> starts = lineStarts(text);
        return std::pair(std::move(text), std::move(starts));
    })).then(this, [this](const std::pair<QString, QList<qsizetype>> &read) {
        show(read.first, read.second);
    });
}

void PlistViewer::copy() const
{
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
