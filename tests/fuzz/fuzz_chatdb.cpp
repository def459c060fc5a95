#include "BackupQueries.h"
#include "FuzzInput.h"
#include "MessageContacts.h"
#include "MessagesReader.h"

#include <QDir>
#include <QFile>

// A Messages database (and the address book beside it, made from the same bytes) holding
// any schema and values: the chats, each chat's thread with its recovered texts and
// attachments, and the backup screens' message and WhatsApp statements over it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString home = FuzzInput::scratch().filePath(QStringLiteral("home"));
    const QString chat = MessagesReader::databasePath(home);
    if (!FuzzInput::writeDatabase(chat, FuzzInput::bytes(data, size)))
        return 0;
    const QString book =
        home + QStringLiteral("/Library/Application Support/AddressBook/AddressBook-v22.abcddb");
    QFile::remove(book);
    QDir().mkpath(home + QStringLiteral("/Library/Application Support/AddressBook"));
    QFile::copy(chat, book);

    const MessageContacts::Map contacts = MessageContacts::loadContacts(home);
    const auto read = MessagesReader::readConversations(home, contacts);
    if (const auto *chats = std::get_if<QList<MessageConversation>>(&read)) {
        FUZZ_CHECK(chats->size() <= MessagesReader::conversationLimit);
        for (qsizetype i = 0; i < std::min<qsizetype>(chats->size(), 3); ++i) {
            const MessageThread thread = MessagesReader::readThread(home, chats->at(i).id, contacts);
            for (const MessageItem &message : thread.messages) {
                // Attachments are files that exist, inside the home or named absolutely.
                for (const QString &file : message.attachments)
                    FUZZ_CHECK(QFile::exists(file));
            }
        }
    } else {
        FUZZ_CHECK(!std::get<QString>(read).isEmpty());
    }

    const BackupQueries::Database db{chat, std::nullopt};
    for (const QString &sql : {BackupQueries::messagesSql(100), BackupQueries::whatsappSql(100)}) {
        const SQLResult result = BackupQueries::run(db, sql);
        FUZZ_CHECK(result.rows.size() <= 100);
        for (const QStringList &row : result.rows)
            FUZZ_CHECK(row.size() == result.columns.size());
    }
    return 0;
}
