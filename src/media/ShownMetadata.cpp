#include "ShownMetadata.h"

#include "WorkPool.h"

#include <QtConcurrent>

QString ShownMetadata::failure() const
{
    return read.why.isEmpty() ? QString()
                              : QStringLiteral("Metadata can't be read: ") + read.why + u'.';
}

QFuture<ShownMetadata> ShownMetadata::start(std::function<OutsideDecode::Metadata()> read)
{
    return QtConcurrent::run(workPool(), [read = std::move(read)] {
        ShownMetadata shown;
        shown.read = read();
        if (!shown.read.stopped)
            shown.entries = MetadataListModel::entriesOf(shown.read.sections);
        return shown;
    });
}
