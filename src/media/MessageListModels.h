#pragma once

#include "MessageRecords.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The conversations the Messages screen lists (the current search's matches).
class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the Messages model")

public:
    enum class Role {
        ConversationId = Qt::UserRole + 1,
        Name,
        Service,
        Count,
        DateText, // empty without a last date
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setConversations(const QList<MessageConversation> &conversations);
    [[nodiscard]] const QList<MessageConversation> &conversations() const { return m_rows; }

private:
    QList<MessageConversation> m_rows;
};

// The messages of the open thread, oldest first.
class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the Messages model")

public:
    enum class Role {
        MessageId = Qt::UserRole + 1,
        Text,
        FromMe,
        Sender,
        TimeText, // empty without a date
        Pictures, // attachment paths shown as pictures
        Files,    // the other attachment paths
        State,    // "normal", "edited" or "deleted"
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setMessages(const QList<MessageItem> &messages);
    [[nodiscard]] const QList<MessageItem> &messages() const { return m_rows; }

    // Attachments with these extensions (in any case) are shown as pictures.
    [[nodiscard]] static bool isPicture(const QString &path);

private:
    QList<MessageItem> m_rows;
};
