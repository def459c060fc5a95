#include "Files.h"
#include "FuzzInput.h"
#include "PlistKeys.h"

#include <QBuffer>
#include <QStringList>

#include <sys/mman.h>
#include <unistd.h>

// The keys a row reads of a property list of any bytes: read as it streams (the reader a
// large XML file gets, reached here with small inputs by lowering the whole-read bound to
// nothing) and parsed whole. Each read ends in exactly one of values, unreadable or too
// large, and keeps no key it was not asked for, with bounded work whatever the nesting.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList keys = {QStringLiteral("Device Name"), QStringLiteral("Display Name"),
                                     QStringLiteral("Last Backup Date"),
                                     QStringLiteral("IsEncrypted")};
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const auto keptOnlyAsked = [](const QVariantMap &values) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!keys.contains(it.key()))
                return false;
        }
        return true;
    };

    QBuffer buffer;
    buffer.setData(bytes);
    if (buffer.open(QIODevice::ReadOnly)) {
        if (const auto values = PlistKeys::streamedXml(&buffer, keys))
            FUZZ_CHECK(keptOnlyAsked(*values));
    }

    // A file in memory: a regular file to the reader, with no disk writes to wait for.
    const int fd = ::memfd_create("Info.plist", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (writeWholly(fd, bytes.constData(), bytes.size())) {
        for (const qint64 wholeBytes : {qint64(0), PlistKeys::kWholeBytes}) {
            const PlistKeys::Listed listed = PlistKeys::fromDescriptor(fd, keys, wholeBytes);
            FUZZ_CHECK(int(listed.values.has_value()) + int(listed.unreadable) +
                           int(listed.tooLargeBytes > 0) ==
                       1);
            if (listed.values)
                FUZZ_CHECK(keptOnlyAsked(*listed.values));
            (void)PlistKeys::note(QStringLiteral("Info.plist"), listed);
        }
    }
    ::close(fd);
    return 0;
}
