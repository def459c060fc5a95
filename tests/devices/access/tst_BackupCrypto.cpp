#include "BackupCrypto.h"
#include "DecryptionStretches.h"
#include "LittleMemory.h"

#include "Plist.h"
#include "SyntheticBackup.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace BackupCrypto;
using SB = SyntheticBackup;

Q_DECLARE_METATYPE(BackupCrypto::Prf)

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray u32(quint32 value)
{
    return SB::uint32BE(value);
}

// A class-key block as the phone writes it.
QByteArray block(quint32 clas, std::optional<quint32> wrap, const QByteArray &wpky)
{
    QByteArray bytes = SB::tlv("UUID", QByteArray(16, 'u')) + SB::tlv("CLAS", u32(clas));
    if (wrap)
        bytes += SB::tlv("WRAP", u32(*wrap));
    return bytes + SB::tlv("KTYP", u32(0)) + SB::tlv("WPKY", wpky);
}

// A record without a "Size" in the decryption tables.
constexpr qint64 kNoSize = std::numeric_limits<qint64>::min();

QByteArray pattern(qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    char *data = bytes.data(); // one detach check, not one a byte: these run to megabytes
    for (qsizetype i = 0; i < length; ++i)
        data[i] = char(i * 7 + i / 251);
    return bytes;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A stored file decrypted by the openssl tool, a decryptor of its own that checks and strips
// the padding; none when the tool isn't there (OpenSSL's library still holds the row).
std::optional<QByteArray> opensslDecryption(const QTemporaryDir &dir, const QString &path,
                                            const QByteArray &key)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    const QString outPath = dir.filePath(QStringLiteral("peer"));
    process.start(tool, {"enc", "-d", "-aes-256-cbc", "-K", QString::fromLatin1(key.toHex()), "-iv",
                         QString(32, u'0'), "-in", path, "-out", outPath});
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    QFile file(outPath);
    return file.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(file.readAll())
                                          : std::nullopt;
}

} // namespace

class TestBackupCrypto : public QObject
{
    Q_OBJECT

    // One small backup shared by the unlock and decryption cases (derivation is the slow
    // part).
    SyntheticBackup m_backup{QStringLiteral("correct horse")};
    Keybag m_unlocked;

private slots:
    void initTestCase()
    {
        const auto unlocked = unlock(parseKeybag(m_backup.keybag()), "correct horse");
        QVERIFY(unlocked.has_value());
        m_unlocked = *unlocked;
    }

    // --- Primitives against published vectors

    void pbkdf2Vectors_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<quint32>("rounds");
        QTest::addColumn<Prf>("prf");
        QTest::addColumn<QByteArray>("expected");

        // RFC 6070 (HMAC-SHA1); its 16 777 216-round case is left out for time.
        QTest::newRow("RFC 6070 #1")
            << QByteArray("password") << QByteArray("salt") << 1u << Prf::HmacSha1
            << hex("0c60c80f961f0e71f3a9b524af6012062fe037a6");
        QTest::newRow("RFC 6070 #2")
            << QByteArray("password") << QByteArray("salt") << 2u << Prf::HmacSha1
            << hex("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
        QTest::newRow("RFC 6070 #3")
            << QByteArray("password") << QByteArray("salt") << 4096u << Prf::HmacSha1
            << hex("4b007901b765489abead49d926f721d065a429c1");
        QTest::newRow("RFC 6070 #5")
            << QByteArray("passwordPASSWORDpassword")
            << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096u << Prf::HmacSha1
            << hex("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
        QTest::newRow("RFC 6070 #6 (zero bytes inside)")
            << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096u << Prf::HmacSha1
            << hex("56fa6aa75548099dcc37d7f03425e0c3");
        // RFC 7914 section 11 (HMAC-SHA256).
        QTest::newRow("RFC 7914 #1")
            << QByteArray("passwd") << QByteArray("salt") << 1u << Prf::HmacSha256
            << hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                   "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("RFC 7914 #2")
            << QByteArray("Password") << QByteArray("NaCl") << 80000u << Prf::HmacSha256
            << hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                   "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    }

    void pbkdf2Vectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(quint32, rounds);
        QFETCH(Prf, prf);
        QFETCH(QByteArray, expected);
        QCOMPARE(pbkdf2(password, salt, rounds, int(expected.size()), prf).toHex(),
                 expected.toHex());
        // The stoppable derivation, not stopped, gives the same key.
        const CancelFlag running{false};
        QCOMPARE(pbkdf2(password, salt, rounds, int(expected.size()), prf, &running).toHex(),
                 expected.toHex());
    }

    void pbkdf2Failures()
    {
        QVERIFY(pbkdf2("password", "salt", 0, 32, Prf::HmacSha1).isEmpty());
        QVERIFY(pbkdf2("password", "salt", 1, 0, Prf::HmacSha1).isEmpty());
        // An empty password is zero bytes, not a failure.
        QCOMPARE(pbkdf2({}, "salt", 1, 32, Prf::HmacSha256).size(), 32);
        // A password longer than the hash's block is hashed first, as HMAC says.
        const QByteArray longPassword(200, 'p');
        const CancelFlag running{false};
        QCOMPARE(pbkdf2(longPassword, "salt", 3, 32, Prf::HmacSha1, &running),
                 pbkdf2(longPassword, "salt", 3, 32, Prf::HmacSha1));
        // Stopped: no key at all, never a partial one.
        const CancelFlag stopped{true};
        QVERIFY(pbkdf2("password", "salt", 100000, 32, Prf::HmacSha256, &stopped).isEmpty());
    }

    void aesUnwrapVectors_data()
    {
        QTest::addColumn<QByteArray>("kek");
        QTest::addColumn<QByteArray>("wrapped");
        QTest::addColumn<QByteArray>("key");

        const QByteArray kek128 = hex("000102030405060708090A0B0C0D0E0F");
        const QByteArray kek192 = hex("000102030405060708090A0B0C0D0E0F1011121314151617");
        const QByteArray kek256 =
            hex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
        const QByteArray key128 = hex("00112233445566778899AABBCCDDEEFF");
        const QByteArray key192 = hex("00112233445566778899AABBCCDDEEFF0001020304050607");
        const QByteArray key256 =
            hex("00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F");
        // RFC 3394 section 4.
        QTest::newRow("4.1 128 under 128")
            << kek128 << hex("1FA68B0A8112B447 AEF34BD8FB5A7B82 9D3E862371D2CFE5") << key128;
        QTest::newRow("4.2 128 under 192")
            << kek192 << hex("96778B25AE6CA435 F92B5B97C050AED2 468AB8A17AD84E5D") << key128;
        QTest::newRow("4.3 128 under 256")
            << kek256 << hex("64E8C3F9CE0F5BA2 63E9777905818A2A 93C8191E7D6E8AE7") << key128;
        QTest::newRow("4.4 192 under 192")
            << kek192 << hex("031D33264E15D332 68F24EC260743EDC E1C6C7DDEE725A93 6BA814915C6762D2")
            << key192;
        QTest::newRow("4.5 192 under 256")
            << kek256 << hex("A8F9BC1612C68B3F F6E6F4FBE30E71E4 769C8B80A32CB895 8CD5D17D6B254DA1")
            << key192;
        QTest::newRow("4.6 256 under 256")
            << kek256
            << hex("28C9F404C4B810F4 CBCCB35CFB87F826 3F5786E2D80ED326 CBC7F0E71A99F43B "
                   "FB988B9B7A02DD21")
            << key256;
    }

    void aesUnwrapVectors()
    {
        QFETCH(QByteArray, kek);
        QFETCH(QByteArray, wrapped);
        QFETCH(QByteArray, key);
        const auto unwrapped = aesUnwrap(kek, wrapped);
        QVERIFY(unwrapped.has_value());
        QCOMPARE(unwrapped->toHex(), key.toHex());

        // The integrity value rejects a changed byte anywhere and a wrong key.
        for (qsizetype i = 0; i < wrapped.size(); ++i) {
            QByteArray bad = wrapped;
            bad[i] = char(bad[i] ^ 0x01);
            QVERIFY2(!aesUnwrap(kek, bad).has_value(), qPrintable(QString::number(i)));
        }
        QByteArray otherKek = kek;
        otherKek[0] = char(otherKek[0] ^ 0x80);
        QVERIFY(!aesUnwrap(otherKek, wrapped).has_value());
    }

    void aesUnwrapRefusesBadLengths_data()
    {
        QTest::addColumn<QByteArray>("kek");
        QTest::addColumn<QByteArray>("wrapped");
        QTest::newRow("kek of 31 bytes") << QByteArray(31, 'k') << QByteArray(40, 'w');
        QTest::newRow("empty kek") << QByteArray() << QByteArray(40, 'w');
        QTest::newRow("empty wrapped") << QByteArray(32, 'k') << QByteArray();
        QTest::newRow("16 wrapped bytes") << QByteArray(32, 'k') << QByteArray(16, 'w');
        QTest::newRow("not whole 8-byte blocks") << QByteArray(32, 'k') << QByteArray(41, 'w');
    }

    void aesUnwrapRefusesBadLengths()
    {
        QFETCH(QByteArray, kek);
        QFETCH(QByteArray, wrapped);
        QVERIFY(!aesUnwrap(kek, wrapped).has_value());
    }

    void aesDecryptNistVector()
    {
        // NIST SP 800-38A F.2.6 (CBC-AES256.Decrypt). Backups use a zero initial value, so
        // the first plaintext block comes out XORed with the vector's IV.
        const QByteArray key =
            hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        const QByteArray iv = hex("000102030405060708090a0b0c0d0e0f");
        const QByteArray ciphertext = hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                          "9cfc4e967edb808d679f777bc6702c7d"
                                          "39f23369a9d9bacfa530e26304231461"
                                          "b2eb05e2c39be9fcda6c19078c6a9d1b");
        QByteArray expected = hex("6bc1bee22e409f96e93d7e117393172a"
                                  "ae2d8a571e03ac9c9eb76fac45af8e51"
                                  "30c81c46a35ce411e5fbc1191a0a52ef"
                                  "f69f2445df4f9b17ad2b417be66c3710");
        for (int i = 0; i < 16; ++i)
            expected[i] = char(expected[i] ^ iv[i]);
        const auto plain = aesDecrypt(ciphertext, key);
        QVERIFY(plain.has_value());
        QCOMPARE(plain->toHex(), expected.toHex());

        // The same through a file, which is read and decrypted piece by piece.
        QTemporaryDir dir;
        QCOMPARE(aesDecryptFile(writeFile(dir, "nist", ciphertext), key)->toHex(),
                 expected.toHex());
    }

    // Files are read piece by piece, and large ones are decrypted in stretches on several
    // threads, each started from the ciphertext block before it; every length must give the
    // same bytes as one pass over the whole ciphertext in memory.
    void aesDecryptLargeFileMatchesMemory_data()
    {
        constexpr int kS = int(kStretchBytes);
        QTest::addColumn<int>("length");
        QTest::newRow("longer than one read piece") << 3 * 256 * 1024 + 48;
        QTest::newRow("one whole stretch") << kS;
        QTest::newRow("two whole stretches") << 2 * kS;
        QTest::newRow("last stretch of one block") << 2 * kS + 16;
        QTest::newRow("many stretches, last one partial") << 4 * kS + kS / 8 + 48;
    }

    void aesDecryptLargeFileMatchesMemory()
    {
        QFETCH(int, length);
        const QByteArray plain = pattern(length);
        const QByteArray key(32, '\x5a');
        const QByteArray ciphertext = SB::encrypt(key, plain, false);
        QTemporaryDir dir;
        const auto fromFile = aesDecryptFile(writeFile(dir, "large", ciphertext), key);
        QVERIFY(fromFile.has_value());
        QVERIFY(*fromFile == plain);
        QVERIFY(aesDecrypt(ciphertext, key) == plain);
    }

    // Several large files at once: the helper threads are shared, and a call that finds
    // them busy must still finish on its own with the right bytes.
    void concurrentLargeDecryptionsMatch()
    {
        const QByteArray fileKey(32, 'c');
        const QByteArray plain = pattern(6 * 1024 * 1024 + 32);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "stored", SB::encrypt(fileKey, plain, false));
        const FileInfo info{3, SB::wrap(m_backup.classKey(3), fileKey), plain.size() - 7, 0, 0};
        std::vector<std::optional<QByteArray>> results(6);
        std::vector<std::thread> callers;
        for (auto &result : results)
            callers.emplace_back([&] { result = decryptFile(path, info, m_unlocked); });
        for (auto &caller : callers)
            caller.join();
        for (const auto &result : results) {
            QVERIFY(result.has_value());
            QVERIFY(*result == plain.left(plain.size() - 7));
        }
    }

    // The stretches threads share: together the whole plaintext, in order, each on whole
    // blocks and at most a huge page long, and past the first each at a huge page of the
    // output, wherever in memory the output lies. Offset: how far before a huge page
    // boundary the output begins.
    void stretchPlanCoversThePlaintext_data()
    {
        constexpr qint64 kS = kStretchBytes;
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("count");
        QTest::newRow("nothing") << qint64(0) << qint64(16) << qint64(0);
        QTest::newRow("one block") << qint64(16) << qint64(16) << qint64(1);
        QTest::newRow("one stretch less a block, across a huge page")
            << kS - 16 << qint64(48) << qint64(1);
        QTest::newRow("one stretch, across a huge page") << kS << qint64(48) << qint64(1);
        QTest::newRow("one stretch and a block, on a huge page")
            << kS + 16 << qint64(0) << qint64(2);
        QTest::newRow("one stretch and a block, a block before one")
            << kS + 16 << qint64(16) << qint64(2);
        QTest::newRow("first stretch of one block, last short")
            << 3 * kS << qint64(16) << qint64(4);
        QTest::newRow("first stretch all but a block") << 3 * kS << kS - 16 << qint64(4);
        QTest::newRow("output not on a block") << 5 * kS + 48 << qint64(4096 + 8) << qint64(6);
        QTest::newRow("many stretches, last of one block")
            << 256 * kS + 16 << qint64(0) << qint64(257);
    }

    void stretchPlanCoversThePlaintext()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, offset);
        QFETCH(qint64, count);
        const quintptr out = (quintptr(1) << 40) - quintptr(offset);
        const StretchPlan plan(length, out);
        QCOMPARE(plan.count(), count);
        qint64 next = 0;
        for (qint64 i = 0; i < plan.count(); ++i) {
            const Stretch stretch = plan.at(i);
            QCOMPARE(stretch.begin, next);
            QVERIFY(stretch.end > stretch.begin);
            QVERIFY(stretch.end - stretch.begin <= kStretchBytes);
            QCOMPARE(stretch.end % 16, 0);
            if (i > 0 && offset % 16 == 0)
                QCOMPARE((out + quintptr(stretch.begin)) % quintptr(kStretchBytes), 0u);
            next = stretch.end;
        }
        QCOMPARE(next, length);
    }

    // Decryption into an output placed anywhere in memory, on one thread and on several:
    // byte for byte what one pass over the whole ciphertext in memory gives, with the right
    // key and with a wrong one (which CBC cannot tell: it gives other bytes, the same on
    // every path). A file cut short of the length measured fails wherever it ends.
    void decryptionIntoAnyPlaceMatchesOnePass_data()
    {
        constexpr qint64 kS = kStretchBytes;
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("wrongKey");
        QTest::addColumn<qint64>("stored"); // bytes left in the file; -1: all of them
        QTest::newRow("one block") << qint64(16) << qint64(16) << false << qint64(-1);
        QTest::newRow("one stretch less a block") << kS - 16 << qint64(48) << false << qint64(-1);
        QTest::newRow("one stretch and a block, on a huge page")
            << kS + 16 << qint64(0) << false << qint64(-1);
        QTest::newRow("first stretch of one block") << 3 * kS << qint64(16) << false << qint64(-1);
        QTest::newRow("many stretches, last short, output not on a block")
            << 5 * kS + 256 * 1024 + 48 << qint64(4096 + 8) << false << qint64(-1);
        QTest::newRow("wrong key, many stretches")
            << 3 * kS + 32 << qint64(4096) << true << qint64(-1);
        QTest::newRow("cut inside the first stretch") << 3 * kS << qint64(16) << false << qint64(0);
        QTest::newRow("cut at a stretch's start")
            << 3 * kS << qint64(16) << false << qint64(kS + 16);
        QTest::newRow("cut inside the last stretch")
            << 3 * kS << qint64(16) << false << 3 * kS - 32;
    }

    void decryptionIntoAnyPlaceMatchesOnePass()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, offset);
        QFETCH(bool, wrongKey);
        QFETCH(qint64, stored);
        const QByteArray key(32, '\x3c');
        const QByteArray plain = pattern(qsizetype(length));
        const QByteArray ciphertext = SB::encrypt(key, plain, false);
        QTemporaryDir dir;
        const QString path =
            writeFile(dir, "stored", ciphertext.left(stored < 0 ? length : stored));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray usedKey = wrongKey ? QByteArray(32, '\x3d') : key;
        const auto expected = aesDecrypt(ciphertext, usedKey);
        QVERIFY(expected.has_value());
        QCOMPARE(*expected == plain, !wrongKey);

        for (const int threads : {1, 4}) {
            QByteArray memory(qsizetype(length + 2 * kStretchBytes), '\0');
            const quintptr huge = (quintptr(memory.data()) + quintptr(2 * kStretchBytes)) &
                                  ~quintptr(kStretchBytes - 1);
            char *out = reinterpret_cast<char *>(huge - quintptr(offset));
            const bool decrypted = aesDecryptFileInto(file.handle(), usedKey, out, length, threads);
            QCOMPARE(decrypted, stored < 0);
            if (decrypted)
                QVERIFY2(QByteArrayView(out, length) == *expected,
                         qPrintable(QString::number(threads)));
        }
        if (stored < 0)
            QVERIFY(aesDecryptFile(path, usedKey) == expected);
    }

    void aesDecryptRefuses_data()
    {
        QTest::addColumn<QByteArray>("ciphertext");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("empty") << QByteArray() << QByteArray(32, 'k');
        QTest::newRow("17 bytes") << QByteArray(17, 'c') << QByteArray(32, 'k');
        QTest::newRow("15 bytes") << QByteArray(15, 'c') << QByteArray(32, 'k');
        QTest::newRow("key of 20 bytes") << QByteArray(32, 'c') << QByteArray(20, 'k');
    }

    void aesDecryptRefuses()
    {
        QFETCH(QByteArray, ciphertext);
        QFETCH(QByteArray, key);
        QVERIFY(!aesDecrypt(ciphertext, key).has_value());
        QTemporaryDir dir;
        QVERIFY(!aesDecryptFile(writeFile(dir, "c", ciphertext), key).has_value());
    }

    void readUInt32_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("bigEndian");
        QTest::addColumn<quint32>("littleEndian");
        QTest::newRow("no bytes") << QByteArray() << 0u << 0u;
        QTest::newRow("two bytes") << hex("0102") << 258u << 513u;
        QTest::newRow("four bytes") << hex("01020304") << 0x01020304u << 0x04030201u;
        QTest::newRow("five bytes: the fifth is ignored")
            << hex("0102030405") << 0x01020304u << 0x04030201u;
        QTest::newRow("all ones") << hex("ffffffff") << 0xffffffffu << 0xffffffffu;
    }

    void readUInt32()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, bigEndian);
        QFETCH(quint32, littleEndian);
        QCOMPARE(readUInt32BE(bytes), bigEndian);
        QCOMPARE(readUInt32LE(bytes), littleEndian);
    }

    // --- Keybag parse

    void parseShortKeybagIsEmpty()
    {
        const Keybag keybag = parseKeybag(QByteArray("UUID\0\0\0", 7));
        QCOMPARE(keybag, Keybag{});
        QVERIFY(!unlock(keybag, "x").has_value());
    }

    void parseHeaderAndBlocks()
    {
        const QByteArray wpky(40, 'w');
        const QByteArray bytes =
            SB::tlv("VERS", u32(3)) + SB::tlv("UUID", "keybag-uuid") + SB::tlv("WRAP", u32(1)) +
            SB::tlv("WRAP", u32(7)) /* a second header WRAP is ignored */ +
            SB::tlv("SALT", "salt") + SB::tlv("ITER", u32(10)) +
            SB::tlv("\xC3\xA9xx", "non-ASCII tag") + block(1, 3, wpky) +
            SB::tlv("SALT", "late salt") /* header tags after a block are ignored */ +
            block(2, std::nullopt, wpky) + block(1, 2, QByteArray(40, 'z')) /* same class */;
        const Keybag keybag = parseKeybag(bytes);

        QCOMPARE(keybag.uuid, QByteArray("keybag-uuid"));
        QCOMPARE(keybag.wrap, 1u);
        QCOMPARE(keybag.attrs.value("SALT"), QByteArray("salt"));
        QCOMPARE(keybag.attrs.value("VERS"), u32(3));
        QCOMPARE(keybag.attrs.value(""), QByteArray("non-ASCII tag"));
        QVERIFY(!keybag.attrs.contains("UUID"));
        QVERIFY(!keybag.attrs.contains("WRAP"));
        QCOMPARE(keybag.classKeys.keys(), (QList<quint32>{1, 2}));
        QCOMPARE(keybag.classKeys.value(1).wrap, 2u);
        QCOMPARE(keybag.classKeys.value(1).wrappedKey, QByteArray(40, 'z'));
        QCOMPARE(keybag.classKeys.value(2).wrap, 0u);
        QVERIFY(!keybag.classKeys.value(1).key.has_value());
    }

    void parseDropsIncompleteBlocks()
    {
        const QByteArray noWpky = SB::tlv("UUID", "k") + SB::tlv("UUID", "b1") +
                                  SB::tlv("CLAS", u32(5)) + SB::tlv("WRAP", u32(2));
        const QByteArray noClas = SB::tlv("UUID", "b2") + SB::tlv("WPKY", QByteArray(40, 'w'));
        QVERIFY(parseKeybag(noWpky + noClas).classKeys.isEmpty());
        // Block records with no block open are dropped, not taken into the header.
        QVERIFY(
            !parseKeybag(SB::tlv("CLAS", u32(1)) + SB::tlv("WPKY", "w")).attrs.contains("CLAS"));
    }

    void parseStopsAtARecordThatRunsPastTheEnd_data()
    {
        QTest::addColumn<quint32>("claimedLength");
        QTest::newRow("one byte past the end") << 53u;
        QTest::newRow("length near 2^32") << 0xfffffff8u;
        QTest::newRow("largest length") << 0xffffffffu;
    }

    void parseStopsAtARecordThatRunsPastTheEnd()
    {
        QFETCH(quint32, claimedLength);
        const QByteArray good = SB::tlv("UUID", "k") + SB::tlv("SALT", "s") + block(3, 2, "w");
        const QByteArray bytes =
            good + "WPKY" + u32(claimedLength) + QByteArray(40, 'x') + SB::tlv("ITER", u32(1));
        const Keybag keybag = parseKeybag(bytes);
        QCOMPARE(keybag.attrs.value("SALT"), QByteArray("s"));
        QVERIFY(!keybag.attrs.contains("ITER"));
        // The block open at the cut is still finished, with what it had.
        QCOMPARE(keybag.classKeys.value(3).wrappedKey, QByteArray("w"));
    }

    void parseNeverCrashesOnAnyPrefix()
    {
        const QByteArray bytes = m_backup.keybag();
        for (qsizetype length = 0; length <= bytes.size(); ++length)
            (void)parseKeybag(QByteArrayView(bytes).first(length));
    }

    // --- Unlock

    void unlockRightPassword()
    {
        QCOMPARE(m_unlocked.classKeys.size(), m_backup.classes.size());
        for (const ClassKey &key : m_unlocked.classKeys)
            QCOMPARE(key.key, m_backup.classKey(key.clas));
        const Keybag parsed = parseKeybag(m_backup.keybag());
        QCOMPARE(m_unlocked.attrs, parsed.attrs);
        QCOMPARE(m_unlocked.uuid, parsed.uuid);
        QCOMPARE(m_unlocked.wrap, parsed.wrap);
    }

    void unlockWrongPasswordFails_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("other word") << "correct horse!";
        QTest::newRow("empty") << "";
        QTest::newRow("case differs") << "Correct horse";
    }

    void unlockWrongPasswordFails()
    {
        QFETCH(QString, password);
        QVERIFY(!unlock(parseKeybag(m_backup.keybag()), password).has_value());
        // Told apart from an unusable keybag, so the user hears at once that it was the
        // password.
        OpenFailure why = OpenFailure::None;
        const CancelFlag running{false};
        QVERIFY(!unlock(parseKeybag(m_backup.keybag()), password, &running, &why).has_value());
        QCOMPARE(why, OpenFailure::WrongPassword);
        const CancelFlag stopped{true};
        QVERIFY(!unlock(parseKeybag(m_backup.keybag()), password, &stopped, &why).has_value());
        QCOMPARE(why, OpenFailure::Cancelled);
    }

    void unlockSingleStep_data()
    {
        QTest::addColumn<bool>("withDpsl");
        QTest::newRow("older keybag, one HMAC-SHA1 step") << false;
        QTest::newRow("DPSL without DPIC takes the single step") << true;
    }

    void unlockSingleStep()
    {
        QFETCH(bool, withDpsl);
        SyntheticBackup backup(QStringLiteral("pässwörd"), 7);
        backup.dpIterations = 0;
        QByteArray bytes = backup.keybag();
        if (withDpsl)
            bytes = SB::tlv("DPSL", "unused salt") + bytes;
        const auto unlocked = unlock(parseKeybag(bytes), QStringLiteral("pässwörd"));
        QVERIFY(unlocked.has_value());
        QCOMPARE(unlocked->classKeys.value(3).key, backup.classKey(3));
    }

    void unlockEmptyPassword()
    {
        SyntheticBackup backup(QString(), 3);
        QVERIFY(unlock(parseKeybag(backup.keybag()), QString()).has_value());
        QVERIFY(!unlock(parseKeybag(backup.keybag()), QStringLiteral(" ")).has_value());
    }

    void unlockUnwrapsOnlyUsableClassKeys()
    {
        SyntheticBackup backup(QStringLiteral("pw"), 9);
        backup.classes = {1, 2};
        const QByteArray kek = backup.passwordKey();
        const QByteArray bytes = backup.keybag() +
                                 block(3, 3, SB::wrap(kek, QByteArray(32, '3'))) + // bit 1 set
                                 block(4, 1, SB::wrap(kek, QByteArray(32, '4'))) + // bit 1 clear
                                 block(5, 2, SB::wrap(kek, QByteArray(24, '5'))) + // 32 bytes
                                 block(6, 2, QByteArray(40, '6')); // fails integrity
        const auto unlocked = unlock(parseKeybag(bytes), QStringLiteral("pw"));
        QVERIFY(unlocked.has_value());
        QCOMPARE(unlocked->classKeys.value(1).key, backup.classKey(1));
        QCOMPARE(unlocked->classKeys.value(3).key, QByteArray(32, '3'));
        for (const quint32 c : {4u, 5u, 6u}) {
            QVERIFY2(!unlocked->classKeys.value(c).key.has_value(), qPrintable(QString::number(c)));
            QVERIFY(unlocked->classKeys.contains(c));
        }
    }

    void unlockFailsWithoutUsableKeybag_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray full = m_backup.keybag();
        const Keybag parsed = parseKeybag(full);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only")
            << SB::tlv("SALT", parsed.attrs.value("SALT")) + SB::tlv("ITER", u32(10));
        QTest::newRow("cut inside the first class key") << full.left(full.indexOf("WPKY") + 20);
        QTest::newRow("no SALT") << QByteArray(full).replace("SALT", "SALX");
        QTest::newRow("no ITER") << QByteArray(full).replace("ITER", "ITEX");
        QTest::newRow("every class key without the password flag")
            << QByteArray(full).replace(SB::tlv("WRAP", u32(2)), SB::tlv("WRAP", u32(1)));
    }

    void unlockFailsWithoutUsableKeybag()
    {
        QFETCH(QByteArray, bytes);
        OpenFailure why = OpenFailure::None;
        QVERIFY(!unlock(parseKeybag(bytes), "correct horse", nullptr, &why).has_value());
        QCOMPARE(why, OpenFailure::Unusable);
    }

    void unlockRefusesHugeRoundCounts_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("ITER") << QByteArray("ITER");
        QTest::newRow("DPIC") << QByteArray("DPIC");
    }

    void unlockRefusesHugeRoundCounts()
    {
        QFETCH(QByteArray, tag);
        Keybag keybag = parseKeybag(m_backup.keybag());
        keybag.attrs.insert(QString::fromLatin1(tag), u32(0xffffffffu));
        QElapsedTimer timer;
        timer.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("keybag refused"));
        QVERIFY(!unlock(keybag, "correct horse").has_value());
        QVERIFY(timer.elapsed() < 2000);
    }

    void unwrapFileKey()
    {
        const QString id = m_backup.addFile({"HomeDomain", "Library/a.txt", "hello", 3});
        const QByteArray wrapped = m_backup.wrappedFileKey(id);
        QCOMPARE(BackupCrypto::unwrapFileKey(m_unlocked, 3, wrapped), m_backup.fileKey(id));
        QVERIFY(!BackupCrypto::unwrapFileKey(m_unlocked, 4, wrapped).has_value());  // other class
        QVERIFY(!BackupCrypto::unwrapFileKey(m_unlocked, 99, wrapped).has_value()); // no class
        QVERIFY(!BackupCrypto::unwrapFileKey(m_unlocked, 3, wrapped.left(39)).has_value());
        QVERIFY(!BackupCrypto::unwrapFileKey(parseKeybag(m_backup.keybag()), 3, wrapped)
                     .has_value()); // not unlocked
        QVERIFY(!BackupCrypto::unwrapFileKey(Keybag{}, 3, wrapped).has_value());
    }

    // --- File records

    void fileInfoKeyPlacements_data()
    {
        QTest::addColumn<bool>("nsData");
        QTest::newRow("under NS.data") << true;
        QTest::newRow("directly in $objects") << false;
    }

    void fileInfoKeyPlacements()
    {
        QFETCH(bool, nsData);
        const QByteArray key44 = SB::uint32LE(3) + QByteArray(40, 'k');
        const auto info =
            fileInfo(SB::archivedRecord(3, key44, 1234, 1700000000, 1600000000, nsData));
        QVERIFY(info.has_value());
        QCOMPARE(info->protectionClass, 3u);
        QCOMPARE(info->wrappedKey, QByteArray(40, 'k'));
        QCOMPARE(info->size, std::optional<qint64>(1234));
        QCOMPARE(info->modified, 1700000000);
        QCOMPARE(info->birth, 1600000000);
    }

    void fileInfoRules_data()
    {
        using Plist::Uid;
        QTest::addColumn<QVariantList>("objects");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<qint64>("size"); // -1: none

        const QByteArray key44(44, 'k');
        QTest::newRow("no size gives none")
            << QVariantList{QVariantMap{{"ProtectionClass", 3}}, key44} << true << qint64(-1);
        QTest::newRow("size 0 is kept apart from none")
            << QVariantList{QVariantMap{{"ProtectionClass", 3}, {"Size", 0}}, key44} << true
            << qint64(0);
        QTest::newRow("a class beyond 32 bits spoils a valid class elsewhere")
            << QVariantList{QVariantMap{{"ProtectionClass", 3}}, key44,
                            QVariantMap{{"ProtectionClass", qint64(1) << 32}}}
            << false << qint64(0);
        QTest::newRow("a negative class spoils a later valid one")
            << QVariantList{QVariantMap{{"ProtectionClass", -1}}, key44,
                            QVariantMap{{"ProtectionClass", 3}}}
            << false << qint64(0);
        QTest::newRow("the later size wins")
            << QVariantList{QVariantMap{{"ProtectionClass", 3}, {"Size", 10}}, key44,
                            QVariantMap{{"Size", 20}}}
            << true << qint64(20);
        QTest::newRow("43-byte key ignored")
            << QVariantList{QVariantMap{{"ProtectionClass", 3}}, QByteArray(43, 'k')} << false
            << qint64(0);
        QTest::newRow("45-byte key under NS.data ignored")
            << QVariantList{QVariantMap{{"ProtectionClass", 3}},
                            QVariantMap{{"NS.data", QByteArray(45, 'k')}}}
            << false << qint64(0);
        QTest::newRow("no protection class")
            << QVariantList{QVariantMap{{"Size", 5}}, key44} << false << qint64(0);
        QTest::newRow("protection class as text")
            << QVariantList{QVariantMap{{"ProtectionClass", "3"}}, key44} << false << qint64(0);
        QTest::newRow("negative protection class")
            << QVariantList{QVariantMap{{"ProtectionClass", -1}}, key44} << false << qint64(0);
        QTest::newRow("protection class beyond 32 bits")
            << QVariantList{QVariantMap{{"ProtectionClass", qint64(1) << 32}}, key44} << false
            << qint64(0);
        QTest::newRow("empty $objects") << QVariantList{} << false << qint64(0);
        QTest::newRow("references are not followed")
            << QVariantList{QVariantMap{{"ProtectionClass", 3},
                                        {"EncryptionKey", QVariant::fromValue(Uid{5})}}}
            << false << qint64(0);
    }

    void fileInfoRules()
    {
        QFETCH(QVariantList, objects);
        QFETCH(bool, parses);
        QFETCH(qint64, size);
        const auto info = fileInfo(Plist::toBinary(QVariantMap{{"$objects", objects}}));
        QCOMPARE(info.has_value(), parses);
        if (info)
            QCOMPARE(info->size.value_or(-1), size);
    }

    void fileInfoMalformed_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a plist") << QByteArray("definitely not a plist");
        QTest::newRow("top level is a list") << Plist::toBinary(QVariantList{1, 2});
        QTest::newRow("$objects is a dictionary")
            << Plist::toBinary(QVariantMap{{"$objects", QVariantMap{{"a", 1}}}});
        const QByteArray good = SB::archivedRecord(3, QByteArray(44, 'k'), 1, 1, 1, true);
        QTest::newRow("record cut short") << good.left(good.size() - 10);
    }

    void fileInfoMalformed()
    {
        QFETCH(QByteArray, record);
        QVERIFY(!fileInfo(record).has_value());
    }

    // --- Stored files

    // Stored files as the phone writes them (PKCS#7 padded) behind real-shaped records, and a
    // few that are not: every road gives exactly the file's bytes or names why it gives
    // none. What is given is held against an independent decryption (OpenSSL with its own
    // padding check, and the openssl tool as a public peer), cut to the record's size where
    // the record gives a smaller one.
    void decryptionGivesTheFilesOwnBytes_data()
    {
        QTest::addColumn<int>("plainLength");
        QTest::addColumn<bool>("padded");  // else whole blocks with no padding
        QTest::addColumn<qint64>("size");  // the record's, or kNoSize
        QTest::addColumn<int>("extra");    // bytes appended to the stored file
        QTest::addColumn<int>("expected"); // bytes given; -1: refused with a reason
        QTest::newRow("size 0") << 20 << true << qint64(0) << 0 << 20;
        QTest::newRow("size 0, a whole block of padding") << 32 << true << qint64(0) << 0 << 32;
        QTest::newRow("size 0, only padding: an empty file") << 0 << true << qint64(0) << 0 << 0;
        QTest::newRow("no size") << 20 << true << kNoSize << 0 << 20;
        QTest::newRow("no size, a whole block of padding") << 16 << true << kNoSize << 0 << 16;
        QTest::newRow("size = plaintext + 16") << 20 << true << qint64(36) << 0 << 20;
        QTest::newRow("size = plaintext + 16 = the stored file")
            << 16 << true << qint64(32) << 0 << 16;
        QTest::newRow("size as the plaintext") << 20 << true << qint64(20) << 0 << 20;
        QTest::newRow("negative size") << 20 << true << qint64(-1) << 0 << 20;
        QTest::newRow("stored file shorter than its record") << 20 << true << qint64(40) << 0 << 20;
        QTest::newRow("stored file far shorter than its record")
            << 1000 << true << qint64(5000) << 0 << 1000;
        // A stored file of 48 bytes (40 and 8 of padding) behind records 1 to 17 bytes
        // shorter than it: the record's size cuts, never into the padding.
        for (int k = 1; k <= 17; ++k)
            QTest::addRow("stored file longer than its record by %d", k)
                << 40 << true << qint64(48 - k) << 0 << std::min(40, 48 - k);
        QTest::newRow("stored file longer than its record by 33")
            << 40 << true << qint64(15) << 0 << -1;
        // A block more than the padding, and not a valid padding at its end: the record's
        // size still lies within it and says where the file ends.
        QTest::newRow("stored file a block longer than its padding")
            << 40 << true << qint64(40) << 16 << 40;
        QTest::newRow("no padding, no size") << 32 << false << kNoSize << 0 << -1;
        QTest::newRow("no padding, size within it") << 32 << false << qint64(20) << 0 << 20;
        QTest::newRow("no padding, size of all of it") << 32 << false << qint64(32) << 0 << 32;
        QTest::newRow("no padding, shorter than its record")
            << 32 << false << qint64(50) << 0 << -1;
        QTest::newRow("not whole blocks") << 20 << true << qint64(20) << 1 << -1;
        QTest::newRow("empty stored file, size 0") << 0 << false << qint64(0) << 0 << 0;
        QTest::newRow("empty stored file, no size") << 0 << false << kNoSize << 0 << -1;
        QTest::newRow("empty stored file, size 5") << 0 << false << qint64(5) << 0 << -1;
        // Across the pieces a streamed decryption works in, padded and cut.
        QTest::newRow("9 MiB, padding inside the last piece")
            << 9 * 1024 * 1024 - 7 << true << qint64(9 * 1024 * 1024 - 7) << 0
            << 9 * 1024 * 1024 - 7;
        QTest::newRow("9 MiB, no size")
            << 9 * 1024 * 1024 << true << kNoSize << 0 << 9 * 1024 * 1024;
    }

    void decryptionGivesTheFilesOwnBytes()
    {
        QFETCH(int, plainLength);
        QFETCH(bool, padded);
        QFETCH(qint64, size);
        QFETCH(int, extra);
        QFETCH(int, expected);
        const QByteArray fileKey(32, 'f');
        const QByteArray plain = pattern(plainLength);
        const QByteArray stored =
            (plainLength == 0 && !padded ? QByteArray() : SB::encrypt(fileKey, plain, padded)) +
            QByteArray(extra, 'x');
        QTemporaryDir dir;
        const QString path = writeFile(dir, "stored", stored);
        const FileInfo info{3, SB::wrap(m_backup.classKey(3), fileKey),
                            size == kNoSize ? std::nullopt : std::optional<qint64>(size), 0, 0};

        // The reference: the stored file decrypted on its own, its padding checked, cut to
        // the record's size where that is smaller.
        if (expected >= 0 && padded && extra == 0) {
            const auto independent = SB::decryptPadded(fileKey, stored);
            QVERIFY(independent.has_value());
            QByteArray reference = *independent;
            if (size >= 1 && size < reference.size())
                reference.truncate(size);
            QCOMPARE(reference.size(), qsizetype(expected));
            QVERIFY(reference == plain.left(expected));
            if (const auto peer = opensslDecryption(dir, path, fileKey)) {
                QVERIFY(peer->startsWith(reference));
            }
        }

        QString why;
        const auto decrypted = decryptFile(path, info, m_unlocked, 0, &why);
        QCOMPARE(decrypted.has_value(), expected >= 0);
        if (decrypted)
            QVERIFY(*decrypted == plain.left(expected));
        else
            QVERIFY2(why.startsWith(QLatin1String("changed after the backup: ")), qPrintable(why));

        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(dir.filePath(QStringLiteral("streamed")));
        QVERIFY(out.open(QIODevice::ReadWrite));
        QString streamedWhy;
        const auto written =
            decryptFileTo(in.handle(), out.handle(), info, m_unlocked, &streamedWhy);
        QCOMPARE(written.has_value(), expected >= 0);
        if (written) {
            QCOMPARE(*written, qint64(expected));
            out.seek(0);
            QVERIFY(out.readAll() == plain.left(expected));
        } else {
            QCOMPARE(streamedWhy, why);
            QCOMPARE(out.size(), 0);
        }
    }

    // A stored file claims its own length, and a hole of any size costs it nothing: one far
    // longer than its record, or one above what is read into memory when the record gives no
    // size, is refused with why before anything is read or allocated for it (done here where
    // the process may not grow by more than 64 MiB).
    void aStoredFileTooLongIsRefusedUnread_data()
    {
        QTest::addColumn<qint64>("storedLength");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("streamed"); // the streamed road refuses it too
        QTest::newRow("32 GiB behind a record of 1.2 MB")
            << (qint64(32) << 30) << qint64(1'200'000)
            << "changed after the backup: its stored file is 34.36 GB, 34.36 GB longer than the "
               "1.2 MB its record gives"
            << true;
        // Rounded, both would read 41 KB: the sizes are given in exact bytes.
        QTest::newRow("111 bytes behind a record of 40,849 bytes")
            << qint64(40'960) << qint64(40'849)
            << "changed after the backup: its stored file is 40,960 bytes, 111 bytes longer than "
               "the 40,849 bytes its record gives"
            << true;
        QTest::newRow("3 GiB and no size in the record")
            << (qint64(3) << 30) << kNoSize
            << "it is 3.22 GB, more than the 2.15 GB read into memory at once" << false;
        QTest::newRow("3 GiB and a record that says so")
            << (qint64(3) << 30) << (qint64(3) << 30)
            << "it is 3.22 GB, more than the 2.15 GB read into memory at once" << false;
    }

    void aStoredFileTooLongIsRefusedUnread()
    {
        QFETCH(qint64, storedLength);
        QFETCH(qint64, size);
        QFETCH(QString, why);
        QFETCH(bool, streamed);
        const QByteArray fileKey(32, 'h');
        QTemporaryDir dir;
        // Its first blocks real, the rest a hole.
        const QString path = writeFile(dir, "stored", SB::encrypt(fileKey, pattern(4096), false));
        QVERIFY(QFile::resize(path, storedLength));
        const FileInfo info{3, SB::wrap(m_backup.classKey(3), fileKey),
                            size == kNoSize ? std::nullopt : std::optional<qint64>(size), 0, 0};
        // The words first, in this process (a child's are not seen here).
        QString said;
        QVERIFY(!decryptFile(path, info, m_unlocked, 0, &said));
        QCOMPARE(said, why);
        QVERIFY(succeedsWithLittleMemory(
            [&] {
                QString refusal;
                const bool refused = !decryptFile(path, info, m_unlocked, 0, &refusal);
                if (!refused)
                    return false;
                QFile out(dir.filePath(QStringLiteral("out")));
                if (streamed) {
                    QFile in(path);
                    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadWrite) ||
                        decryptFileTo(in.handle(), out.handle(), info, m_unlocked) ||
                        out.size() != 0)
                        return false;
                }
                return refusal == why;
            },
            64 * 1024 * 1024));
    }

    void decryptPrefix_data()
    {
        QTest::addColumn<int>("storedLength");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expectedLength");
        QTest::newRow("count 64 of 32 bytes") << 32 << 64 << 32;
        QTest::newRow("count 64 of 40 bytes") << 40 << 64 << -1;
        QTest::newRow("count 64 of 160 bytes") << 160 << 64 << 64;
        QTest::newRow("count 1") << 160 << 1 << 16;
        QTest::newRow("count 65") << 160 << 65 << 80;
        QTest::newRow("count 0") << 160 << 0 << 16;
        QTest::newRow("negative count") << 160 << -5 << 16;
        QTest::newRow("huge count") << 160 << std::numeric_limits<int>::max() << 160;
        QTest::newRow("empty file") << 0 << 64 << -1;
        QTest::newRow("15 bytes") << 15 << 64 << -1;
    }

    void decryptPrefix()
    {
        QFETCH(int, storedLength);
        QFETCH(int, count);
        QFETCH(int, expectedLength);
        const QByteArray fileKey(32, 'p');
        const QByteArray plain(storedLength - storedLength % 16, 'q');
        QByteArray stored = SB::encrypt(fileKey, plain, false);
        stored += QByteArray(storedLength % 16, 'r');
        QTemporaryDir dir;
        const QString path = writeFile(dir, "stored", stored);
        // The size is never applied to the first blocks.
        const FileInfo info{3, SB::wrap(m_backup.classKey(3), fileKey), 5, 0, 0};
        const auto head = BackupCrypto::decryptPrefix(path, info, m_unlocked, count);
        QCOMPARE(head.has_value(), expectedLength >= 0);
        if (head)
            QCOMPARE(*head, plain.left(expectedLength));
    }

    void decryptionNeedsTheRightKeys_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<quint32>("protectionClass");
        QTest::addColumn<int>("wrappedLength");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<bool>("missingFile");
        QTest::newRow("keybag parsed, not unlocked") << false << 3u << 40 << false << false;
        QTest::newRow("class missing from keybag") << true << 12u << 40 << false << false;
        QTest::newRow("wrapped key of 39 bytes") << true << 3u << 39 << false << false;
        QTest::newRow("tampered wrapped key") << true << 3u << 40 << true << false;
        QTest::newRow("stored file missing") << true << 3u << 40 << false << true;
    }

    void decryptionNeedsTheRightKeys()
    {
        QFETCH(bool, unlocked);
        QFETCH(quint32, protectionClass);
        QFETCH(int, wrappedLength);
        QFETCH(bool, tampered);
        QFETCH(bool, missingFile);
        const QByteArray fileKey(32, 'f');
        QByteArray wrapped = SB::wrap(m_backup.classKey(3), fileKey).left(wrappedLength);
        if (tampered)
            wrapped[10] = char(wrapped[10] ^ 1);
        QTemporaryDir dir;
        const QString path =
            missingFile
                ? dir.filePath("missing")
                : writeFile(dir, "stored", SB::encrypt(fileKey, QByteArray(64, 'x'), false));
        const FileInfo info{protectionClass, wrapped, 64, 0, 0};
        const Keybag keybag = unlocked ? m_unlocked : parseKeybag(m_backup.keybag());
        QVERIFY(!decryptFile(path, info, keybag).has_value());
        QVERIFY(!BackupCrypto::decryptPrefix(path, info, keybag, 64).has_value());
    }

    // A stop is heard inside one file's decryption, between its pieces: a database of
    // gigabytes is not decrypted to its end first. The output is a pipe the test reads, so
    // the stop comes after the first piece whatever the machine's speed.
    void aStopIsHeardBetweenPiecesOfOneFile()
    {
        const QByteArray fileKey(32, 'k');
        const QByteArray plain(4 << 20, 'p');
        QTemporaryDir dir;
        QFile in(writeFile(dir, "stored", SB::encrypt(fileKey, plain, true)));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const FileInfo info{3, SB::wrap(m_backup.classKey(3), fileKey), plain.size(), 0, 0};
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        CancelFlag cancel{false};
        std::optional<qint64> written;
        QString why;
        std::thread decryption([&] {
            written =
                decryptFileTo(int(in.handle()), ends[1], info, m_unlocked, &why, nullptr, &cancel);
            ::close(ends[1]);
        });
        QByteArray got;
        char buffer[65536];
        ssize_t n = 0;
        while (got.size() < 256 * 1024 && (n = ::read(ends[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, qsizetype(n));
        cancel.store(true);
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, qsizetype(n));
        decryption.join();
        ::close(ends[0]);
        QVERIFY(!written.has_value());
        QCOMPARE(why, QStringLiteral("the decryption was stopped"));
        QVERIFY2(got.size() < plain.size() / 2, qPrintable(QString::number(got.size())));
        QVERIFY(plain.startsWith(got));
    }
};

QTEST_GUILESS_MAIN(TestBackupCrypto)
#include "tst_BackupCrypto.moc"
