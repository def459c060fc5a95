#include "MessagesModel.h"

#include "MessagesReader.h"

#include "Continuation.h"
#include "HomeFolder.h"
#include "SQLite.h"
#include "StoreAccess.h"
#include "SystemWords.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

MessagesModel::MessagesModel(QObject *parent) : QObject(parent), m_filtered(this), m_messages(this)
{
}

MessagesModel::~MessagesModel()
{
    if (!m_databasePath.isEmpty())
        SQLite::dropKeptCopies(m_databasePath);
}

QVariant MessagesModel::loadErrorValue() const
{
    return m_loadError ? QVariant(*m_loadError) : QVariant();
}

QString MessagesModel::selectedName() const
{
    return m_selected ? shownLabel(m_selected->name) : QString();
}

int MessagesModel::deletedCount() const
{
    const auto &rows = m_messages.messages();
    return int(std::count_if(rows.begin(), rows.end(), [](const MessageItem &m) {
        return m.state == MessageState::Deleted;
    }));
}

void MessagesModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
    refilter();
}

QList<MessageConversation> MessagesModel::filter(const QList<MessageConversation> &conversations,
                                                 const QString &search)
{
    if (search.isEmpty())
        return conversations;
    const QString needle = search.toLower();
    QList<MessageConversation> kept;
    for (const MessageConversation &c : conversations) {
        if (c.name.toLower().contains(needle))
            kept.append(c);
    }
    return kept;
}

void MessagesModel::refilter()
{
    m_filtered.setConversations(filter(m_conversations, m_search));
}

void MessagesModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void MessagesModel::setLoadError(const std::optional<QString> &error, bool needsAccess)
{
    if (error == m_loadError && needsAccess == m_loadErrorNeedsAccess)
        return;
    m_loadError = error;
    m_loadErrorNeedsAccess = needsAccess;
    emit loadErrorChanged();
}

void MessagesModel::setLoadingThread(bool loading)
{
    if (loading == m_isLoadingThread)
        return;
    m_isLoadingThread = loading;
    emit isLoadingThreadChanged();
}

void MessagesModel::setNewestMissed(SQLite::LogMissed why)
{
    if (why == m_newestMissed)
        return;
    m_newestMissed = why;
    emit newestMissingChanged();
}

QString MessagesModel::newestMissingText() const
{
    const QString start = QStringLiteral("The newest messages could not be read: ");
    switch (m_newestMissed) {
    case SQLite::LogMissed::No:
        return {};
    case SQLite::LogMissed::NoRoom:
        return start + QStringLiteral("there is no room for the private copy of the Messages "
                                      "database that reading them needs, neither in the "
                                      "temporary folder nor on disk. Free some space and press "
                                      "Refresh.");
    case SQLite::LogMissed::Unreadable:
        return start + QStringLiteral("the log beside the Messages database that holds them "
                                      "(chat.db-wal) can't be read with your permissions. Once "
                                      "it can, press Refresh.");
    case SQLite::LogMissed::NotCopied:
        break;
    }
    return start + QStringLiteral("the private copy of the Messages database that reading them "
                                  "needs could not be made. Press Refresh to try again.");
}

void MessagesModel::loadIfNeeded()
{
    if (m_conversations.isEmpty() && !m_loadError)
        load();
}

void MessagesModel::load()
{
    setLoading(true);
    setLoadError(std::nullopt);
    const QString home = homeFolder();
    m_databasePath = MessagesReader::databasePath(home);
    // The real cause, so Full Disk Access is asked for only when it is what keeps the
    // database out.
    const StoreAccess::State state = StoreAccess::stateOf(m_databasePath);
    if (state != StoreAccess::State::Readable) {
        setLoading(false);
        setNewestMissed(SQLite::LogMissed::No);
        const bool access = state == StoreAccess::State::Unreadable;
        setLoadError(
            access ? StoreAccess::unreadableText(QStringLiteral("the Messages database"))
                   : onThisSystem(QStringLiteral("No Messages database found on this Mac."),
                                  QStringLiteral("No Messages database found on this computer.")),
            access && StoreAccess::hasFullDiskAccess());
        emit loadFinished();
        return;
    }
    // Refresh is how the user asks again after freeing space or mending the log's permissions.
    SQLite::retryFailedCopies(m_databasePath);
    if (!m_contacts.isEmpty()) {
        readConversations();
        return;
    }
    QPointer<MessagesModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [home] {
        return MessageContacts::loadContacts(home);
    })).then(this, [self](const MessageContacts::Map &contacts) {
        if (!self)
            return;
        self->m_contacts = contacts;
        self->readConversations();
    });
}

void MessagesModel::readConversations()
{
    const QString home = homeFolder();
    const MessageContacts::Map contacts = m_contacts;
    QPointer<MessagesModel> self(this);
    using Read = std::pair<std::variant<QList<MessageConversation>, QString>, SQLite::LogMissed>;
    Continuation::after(QtConcurrent::run(workPool(), [home, contacts] {
        SQLite::LogMissed newestMissed = SQLite::LogMissed::No;
        auto result = MessagesReader::readConversations(home, contacts, &newestMissed);
        return Read{std::move(result), newestMissed};
    })).then(this, [self](const Read &read) {
        if (!self)
            return;
        const auto &result = read.first;
        self->setNewestMissed(std::holds_alternative<QList<MessageConversation>>(result)
                                  ? read.second
                                  : SQLite::LogMissed::No);
        if (const auto *list = std::get_if<QList<MessageConversation>>(&result)) {
            if (*list != self->m_conversations) {
                self->m_conversations = *list;
                emit self->conversationsChanged();
                self->refilter();
            }
        } else {
            self->setLoadError(std::get<QString>(result));
        }
        self->setLoading(false);
        emit self->loadFinished();
    });
}

void MessagesModel::open(qint64 conversationId)
{
    for (const MessageConversation &c : std::as_const(m_conversations)) {
        if (c.id == conversationId) {
            open(c);
            return;
        }
    }
}

void MessagesModel::open(const MessageConversation &conversation)
{
    const bool changed = m_selected != conversation;
    m_selected = conversation;
    if (changed)
        emit selectedChanged();
    setLoadingThread(true);
    const quint64 request = ++m_threadRequest;
    const QString home = homeFolder();
    const MessageContacts::Map contacts = m_contacts;
    const qint64 chatId = conversation.id;
    QPointer<MessagesModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [home, chatId, contacts] {
        return MessagesReader::readThread(home, chatId, contacts);
    })).then(this, [self, request](const MessageThread &thread) {
        if (!self || request != self->m_threadRequest)
            return;
        self->setThread(thread);
        self->setNewestMissed(thread.newestMissed);
        self->setLoadingThread(false);
        emit self->threadLoaded();
    });
}

void MessagesModel::setThread(const MessageThread &thread)
{
    if (thread.messages == m_messages.messages() && thread.truncated == m_threadTruncated)
        return;
    m_threadTruncated = thread.truncated;
    m_messages.setMessages(thread.messages);
    emit messagesChanged();
}

void MessagesModel::closeThread()
{
    // A read still under way belongs to the thread that was closed.
    ++m_threadRequest;
    if (m_selected) {
        m_selected.reset();
        emit selectedChanged();
    }
    setLoadingThread(false);
    setThread({});
}
