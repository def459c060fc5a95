#include "FolderRowsModel.h"

#include "Files.h"

#include <QAbstractFileIconProvider>
#include <QLocale>
#include <QTextDocument>
#include <QTimer>

FolderRowsModel::FolderRowsModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The generic icons, once: no file is looked into to draw a row.
    const QAbstractFileIconProvider icons;
    m_folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    m_fileIcon = icons.icon(QAbstractFileIconProvider::File);
}

int FolderRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown);
}

int FolderRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant FolderRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const FolderListing::Entry &e = m_entries.at(index.row());
    if (role == Qt::DecorationRole && index.column() == Name)
        return e.isDir ? m_folderIcon : m_fileIcon;
    if (role == Qt::ToolTipRole && index.column() == Name) {
        // A tooltip lays out what looks like markup as markup: the name goes as written.
        return Qt::convertFromPlainText(
            e.isText ? e.shown : e.shown + QStringLiteral(" (a name that is not UTF-8)"),
            Qt::WhiteSpaceNoWrap);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return e.shown;
    case Size:
        return e.isDir ? QString() : formatBytes(e.bytes);
    case Modified:
        return QLocale().toString(e.modified, QLocale::ShortFormat);
    default:
        return {};
    }
}

QVariant FolderRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case Size:
        return QStringLiteral("Size");
    case Modified:
        return QStringLiteral("Date Modified");
    default:
        return {};
    }
}

Qt::ItemFlags FolderRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return Qt::NoItemFlags;
    if (m_textOnly && !m_entries.at(index.row()).isText)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void FolderRowsModel::setTextOnly(bool textOnly)
{
    m_textOnly = textOnly;
}

void FolderRowsModel::clear()
{
    setEntries({});
}

void FolderRowsModel::setEntries(const QList<FolderListing::Entry> &entries)
{
    beginResetModel();
    m_entries = entries;
    m_shown = 0;
    ++m_generation;
    endResetModel();
    showMore();
}

void FolderRowsModel::showMore()
{
    if (m_shown >= m_entries.size()) {
        emit filled();
        return;
    }
    const qsizetype more = std::min<qsizetype>(kRowsPerTurn, m_entries.size() - m_shown);
    beginInsertRows({}, int(m_shown), int(m_shown + more - 1));
    m_shown += more;
    endInsertRows();
    // The next part on a later turn, unless another listing took this one's place.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            showMore();
    });
}

int FolderRowsModel::rowOf(const QByteArray &name) const
{
    for (qsizetype row = 0; row < m_shown; ++row) {
        if (m_entries.at(row).name == name)
            return int(row);
    }
    return -1;
}
