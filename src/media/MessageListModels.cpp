#include "MessageListModels.h"

#include "VisibleText.h"

#include <QFileInfo>
#include <QLocale>

namespace {

QString stateText(MessageState state)
{
    switch (state) {
    case MessageState::Edited:
        return QStringLiteral("edited");
    case MessageState::Deleted:
        return QStringLiteral("deleted");
    case MessageState::Normal:
        break;
    }
    return QStringLiteral("normal");
}

} // namespace

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MessageConversation &row = m_rows.at(index.row());
    switch (Role(role)) {
    case Role::ConversationId:
        return row.id;
    case Role::Name:
        return shownLabel(row.name);
    case Role::Service:
        return row.service;
    case Role::Count:
        return row.count;
    case Role::DateText:
        return row.lastDate
                   ? QLocale().toString(row.lastDate->toLocalTime().date(), QLocale::ShortFormat)
                   : QString();
    }
    return {};
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {{int(Role::ConversationId), "conversationId"},
            {int(Role::Name), "name"},
            {int(Role::Service), "service"},
            {int(Role::Count), "count"},
            {int(Role::DateText), "dateText"}};
}

void ConversationListModel::setConversations(const QList<MessageConversation> &conversations)
{
    if (conversations == m_rows)
        return;
    beginResetModel();
    m_rows = conversations;
    endResetModel();
}

bool MessageListModel::isPicture(const QString &path)
{
    static const QStringList extensions{"jpg", "jpeg", "png", "heic", "gif", "tiff", "webp", "bmp"};
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    return extensions.contains(name.mid(dot + 1).toLower());
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MessageItem &row = m_rows.at(index.row());
    switch (Role(role)) {
    case Role::MessageId:
        return row.id;
    case Role::Text:
        return bubbleText(row.text);
    case Role::TextCut:
        return bubbleCut(row.text).size() != row.text.size();
    case Role::FromMe:
        return row.fromMe;
    case Role::Sender:
        return shownLabel(row.sender);
    case Role::TimeText:
        return row.date ? QLocale().toString(row.date->toLocalTime(), QLocale::ShortFormat)
                        : QString();
    case Role::Pictures: {
        QStringList pictures;
        for (const QString &path : row.attachments) {
            if (isPicture(path))
                pictures.append(path);
        }
        return pictures;
    }
    case Role::Files: {
        QStringList files;
        for (const QString &path : row.attachments) {
            if (!isPicture(path))
                files.append(path);
        }
        return files;
    }
    case Role::State:
        return stateText(row.state);
    }
    return {};
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {{int(Role::MessageId), "messageId"}, {int(Role::Text), "text"},
            {int(Role::TextCut), "textCut"},     {int(Role::FromMe), "fromMe"},
            {int(Role::Sender), "sender"},       {int(Role::TimeText), "timeText"},
            {int(Role::Pictures), "pictures"},   {int(Role::Files), "files"},
            {int(Role::State), "state"}};
}

QString MessageListModel::bubbleCut(const QString &text)
{
    return shownPart(text, bubbleCodePoints, bubbleLines);
}

QString MessageListModel::bubbleText(const QString &text)
{
    return visibleBody(bubbleCut(text));
}

QString MessageListModel::wholeText(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).text : QString();
}

void MessageListModel::setMessages(const QList<MessageItem> &messages)
{
    if (messages == m_rows)
        return;
    beginResetModel();
    m_rows = messages;
    endResetModel();
}
