#pragma once

#include "MessageRecords.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// What the screen is given of the database's texts (names, messages) is cut to what a text
// item can lay out at once, in the model: a message of a few megabytes, or of thousands of
// lines, held the window for minutes. The whole text stays here for copying.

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
        Text,    // the bubble's part of the text
        TextCut, // whether Text leaves part of the message out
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

    // The whole text of a message, for copying; empty past the end.
    Q_INVOKABLE [[nodiscard]] QString wholeText(int row) const;

    // A bubble shows at most this much of a message: ample for a long message, a moment of
    // layout at most.
    static constexpr qsizetype bubbleCodePoints = 2000;
    static constexpr qsizetype bubbleLines = 60;
    // The part of a message a bubble shows.
    [[nodiscard]] static QString bubbleCut(const QString &text);
    // That part as the bubble is given it: its line breaks kept, every other control and
    // direction character marked (visibleBody).
    [[nodiscard]] static QString bubbleText(const QString &text);

    // Attachments with these extensions (in any case) are shown as pictures.
    [[nodiscard]] static bool isPicture(const QString &path);

private:
    QList<MessageItem> m_rows;
};
