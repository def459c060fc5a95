#pragma once

#include "MessageContacts.h"
#include "MessageListModels.h"
#include "MessageRecords.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The Messages tool: the conversations of this computer's own Messages database (read-only),
// contact names from the address books, and the thread of the chat the user opens, deleted,
// edited and recoverable messages included.
class MessagesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    // The last successful load's chats, most recent first
    Q_PROPERTY(int conversationCount READ conversationCount NOTIFY conversationsChanged)
    // The chats that match search
    Q_PROPERTY(ConversationListModel *filtered READ filtered CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // undefined while the last load succeeded
    Q_PROPERTY(QVariant loadError READ loadErrorValue NOTIFY loadErrorChanged)
    // Whether granting Full Disk Access would let the load succeed: only then does the screen
    // ask for it.
    Q_PROPERTY(bool loadErrorNeedsAccess READ loadErrorNeedsAccess NOTIFY loadErrorChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)
    Q_PROPERTY(MessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool isLoadingThread READ isLoadingThread NOTIFY isLoadingThreadChanged)
    // The open thread stopped at its row limit: older or newer messages are not shown
    Q_PROPERTY(bool threadTruncated READ threadTruncated NOTIFY messagesChanged)
    Q_PROPERTY(int deletedCount READ deletedCount NOTIFY messagesChanged)
    // The last read had to do without the database's write-ahead log (no room anywhere for
    // the private copy reading it needs, or a log this user can't read): the newest messages
    // are missing from what is shown.
    Q_PROPERTY(bool newestMissing READ newestMissing NOTIFY newestMissingChanged)
    // What the screen says of it: why, and what the user can do; empty when nothing is missing.
    Q_PROPERTY(QString newestMissingText READ newestMissingText NOTIFY newestMissingChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)

public:
    explicit MessagesModel(QObject *parent = nullptr);
    ~MessagesModel() override;

    [[nodiscard]] const QList<MessageConversation> &conversations() const
    {
        return m_conversations;
    }
    [[nodiscard]] int conversationCount() const { return int(m_conversations.size()); }
    [[nodiscard]] ConversationListModel *filtered() { return &m_filtered; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] std::optional<QString> loadError() const { return m_loadError; }
    [[nodiscard]] QVariant loadErrorValue() const;
    [[nodiscard]] bool loadErrorNeedsAccess() const { return m_loadErrorNeedsAccess; }
    [[nodiscard]] std::optional<MessageConversation> selected() const { return m_selected; }
    [[nodiscard]] bool hasSelection() const { return m_selected.has_value(); }
    [[nodiscard]] QString selectedName() const;
    [[nodiscard]] MessageListModel *messages() { return &m_messages; }
    [[nodiscard]] bool isLoadingThread() const { return m_isLoadingThread; }
    [[nodiscard]] bool threadTruncated() const { return m_threadTruncated; }
    [[nodiscard]] int deletedCount() const;
    [[nodiscard]] bool newestMissing() const { return m_newestMissed != SQLite::LogMissed::No; }
    [[nodiscard]] QString newestMissingText() const;
    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);
    [[nodiscard]] const MessageContacts::Map &contacts() const { return m_contacts; }

    // The conversations that match a search: all for an empty one, otherwise those whose name
    // holds it, both in lower case.
    [[nodiscard]] static QList<MessageConversation>
    filter(const QList<MessageConversation> &conversations, const QString &search);

    // Reloads the conversation list (and the address books while none were found). A private
    // copy of the live database that failed before is tried again: the user may have freed
    // space or made the log readable since.
    Q_INVOKABLE void load();
    // Loads when nothing is listed and no load has failed: the screen's first visit.
    Q_INVOKABLE void loadIfNeeded();
    // Opens a conversation of the list by its id and reads its thread.
    Q_INVOKABLE void open(qint64 conversationId);
    void open(const MessageConversation &conversation);
    // Back to the list: nothing selected, the thread emptied.
    Q_INVOKABLE void closeThread();

signals:
    void conversationsChanged();
    void isLoadingChanged();
    void loadErrorChanged();
    void selectedChanged();
    void messagesChanged();
    void isLoadingThreadChanged();
    void searchChanged();
    void newestMissingChanged();
    // A load or a thread read has written its result.
    void loadFinished();
    void threadLoaded();

private:
    void setLoading(bool loading);
    // needsAccess: Full Disk Access is what keeps the database out (never off macOS).
    void setLoadError(const std::optional<QString> &error, bool needsAccess = false);
    void setLoadingThread(bool loading);
    void setThread(const MessageThread &thread);
    void setNewestMissed(SQLite::LogMissed why);
    void refilter();
    void readConversations();

    QList<MessageConversation> m_conversations;
    ConversationListModel m_filtered;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    bool m_loadErrorNeedsAccess = false;
    std::optional<MessageConversation> m_selected;
    MessageListModel m_messages;
    bool m_isLoadingThread = false;
    bool m_threadTruncated = false;
    SQLite::LogMissed m_newestMissed = SQLite::LogMissed::No;
    QString m_search;
    MessageContacts::Map m_contacts;
    // The database the last load read, whose kept private copy goes with the model.
    QString m_databasePath;
    // Each thread read carries the number of the open request it answers; a slower earlier
    // read never replaces the thread of a conversation opened after it.
    quint64 m_threadRequest = 0;
};
