#include "FuzzInput.h"
#include "Plist.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// The trees written back: the app writes only small ones (a launch agent), and libplist's
// writers grow their output a few bytes at a time, so writing a tree of a hundred thousand
// nodes costs seconds under the sanitizers (a few hundred bytes of shared arrays that read as
// 131,071 nodes took the target past its time limit). Larger trees are only parsed.
constexpr int kMaxWrittenNodes = 4096;

// The nodes of a tree, counted up to one past limit.
int nodesUpTo(const QVariant &value, int limit)
{
    int nodes = 1;
    const auto add = [&](const QVariant &child) {
        if (nodes <= limit)
            nodes += nodesUpTo(child, limit - nodes);
    };
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &child : value.toList())
            add(child);
    } else if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            add(it.value());
    }
    return nodes;
}

} // namespace

// XML and binary property lists: any bytes parse to a tree or to none, at a cost bounded by
// what they expand to; a tree that parses, of a size the app writes, writes back and reads
// again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto root = Plist::parse(FuzzInput::bytes(data, size));
    if (root && nodesUpTo(*root, kMaxWrittenNodes) <= kMaxWrittenNodes) {
        const QByteArray binary = Plist::toBinary(*root);
        if (!binary.isEmpty())
            FUZZ_CHECK(Plist::parse(binary).has_value());
        (void)Plist::toXml(*root);
    }
    return 0;
}
