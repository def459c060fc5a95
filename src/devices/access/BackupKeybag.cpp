#include "BackupCrypto.h"
#include "BackupCryptoLog.h"

#include <openssl/crypto.h>

namespace BackupCrypto {
namespace {

const QString kUuid = QStringLiteral("UUID");
const QString kWrap = QStringLiteral("WRAP");
const QString kClas = QStringLiteral("CLAS");
const QString kWpky = QStringLiteral("WPKY");

bool isBlockTag(const QString &tag)
{
    return tag == kClas || tag == kWrap || tag == kWpky || tag == QLatin1String("KTYP") ||
           tag == QLatin1String("PBKY");
}

// Four ASCII characters; any byte above 127 makes the whole tag empty.
QString tagText(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (quint8(c) > 127)
            return {};
    return QString::fromLatin1(bytes);
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

void finishClassKey(KeyBlock &block, Keybag &into)
{
    if (!block)
        return;
    const auto &records = *block;
    if (records.contains(kClas) && records.contains(kWpky)) {
        ClassKey key;
        key.clas = readUInt32BE(records.value(kClas));
        key.wrap = records.contains(kWrap) ? readUInt32BE(records.value(kWrap)) : 0;
        key.wrappedKey = records.value(kWpky);
        into.classKeys.insert(key.clas, key);
    }
    block.reset();
}

Keybag parseKeybag(QByteArrayView bytes)
{
    Keybag keybag;
    if (bytes.size() < 8)
        return keybag;
    KeyBlock block;
    bool headerWrapPending = true;
    qsizetype offset = 0;
    while (bytes.size() - offset >= 8) {
        const QString tag = tagText(bytes.sliced(offset, 4));
        const quint32 length = readUInt32BE(bytes.sliced(offset + 4, 4));
        // 64-bit arithmetic: a crafted length cannot wrap the end back into the data.
        const qint64 end = qint64(offset) + 8 + qint64(length);
        if (end > bytes.size())
            break;
        const QByteArray value = bytes.sliced(offset + 8, length).toByteArray();

        if (tag == kUuid && !keybag.uuid) {
            keybag.uuid = value;
        } else if (tag == kWrap && headerWrapPending && !block) {
            keybag.wrap = readUInt32BE(value);
            headerWrapPending = false;
        } else if (tag == kUuid) {
            finishClassKey(block, keybag);
            block.emplace();
        } else if (isBlockTag(tag)) {
            if (block)
                block->insert(tag, value);
        } else if (!block) {
            keybag.attrs.insert(tag, value);
        }
        offset = qsizetype(end);
    }
    finishClassKey(block, keybag);
    return keybag;
}

std::optional<Keybag> unlock(const Keybag &keybag, const QString &password,
                             const CancelFlag *cancel, OpenFailure *why)
{
    const auto fail = [why](OpenFailure failure) {
        if (why)
            *why = failure;
        return std::nullopt;
    };
    if (!keybag.attrs.contains(QStringLiteral("SALT")) ||
        !keybag.attrs.contains(QStringLiteral("ITER")))
        return fail(OpenFailure::Unusable);
    const quint32 rounds = readUInt32BE(keybag.attrs.value(QStringLiteral("ITER")));
    const bool twoSteps = keybag.attrs.contains(QStringLiteral("DPSL")) &&
                          keybag.attrs.contains(QStringLiteral("DPIC"));
    const quint32 firstRounds =
        twoSteps ? readUInt32BE(keybag.attrs.value(QStringLiteral("DPIC"))) : 0;
    if (rounds > kMaxKeybagRounds || firstRounds > kMaxKeybagRounds) {
        qCWarning(lcBackupCrypto) << "keybag refused: it asks for" << std::max(rounds, firstRounds)
                                  << "derivation rounds, more than the" << kMaxKeybagRounds
                                  << "allowed";
        return fail(OpenFailure::Unusable);
    }
    // Only keys wrapped by the password can tell a wrong password from an unusable keybag.
    bool wrappedByPassword = false;
    for (const ClassKey &classKey : keybag.classKeys)
        wrappedByPassword =
            wrappedByPassword || (classKey.wrappedKey.size() == 40 && (classKey.wrap & 2) != 0);
    if (!wrappedByPassword)
        return fail(OpenFailure::Unusable);

    QByteArray passwordBytes = password.toUtf8();
    QByteArray key;
    if (twoSteps) {
        QByteArray first = pbkdf2(passwordBytes, keybag.attrs.value(QStringLiteral("DPSL")),
                                  firstRounds, 32, Prf::HmacSha256, cancel);
        if (!first.isEmpty())
            key = pbkdf2(first, keybag.attrs.value(QStringLiteral("SALT")), rounds, 32,
                         Prf::HmacSha1, cancel);
        wipe(first);
    } else {
        key = pbkdf2(passwordBytes, keybag.attrs.value(QStringLiteral("SALT")), rounds, 32,
                     Prf::HmacSha1, cancel);
    }
    wipe(passwordBytes);
    if (cancel && cancel->load()) {
        wipe(key);
        return fail(OpenFailure::Cancelled);
    }
    if (key.size() != 32) {
        wipe(key);
        return fail(OpenFailure::Unusable);
    }

    Keybag unlocked = keybag;
    bool any = false;
    for (ClassKey &classKey : unlocked.classKeys) {
        if (classKey.wrappedKey.size() != 40 || !(classKey.wrap & 2))
            continue;
        if (auto unwrapped = aesUnwrap(key, classKey.wrappedKey)) {
            classKey.key = std::move(*unwrapped);
            any = true;
        }
    }
    wipe(key);
    // Every key's integrity check failed: the key made from the password is not the one.
    if (!any)
        return fail(OpenFailure::WrongPassword);
    return unlocked;
}

std::optional<QByteArray> unwrapFileKey(const Keybag &keybag, quint32 protectionClass,
                                        const QByteArray &wrappedKey)
{
    const auto it = keybag.classKeys.constFind(protectionClass);
    if (it == keybag.classKeys.constEnd() || !it->key || wrappedKey.size() != 40)
        return std::nullopt;
    return aesUnwrap(*it->key, wrappedKey);
}

} // namespace BackupCrypto
