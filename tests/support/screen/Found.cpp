#include "Found.h"

#include <QTest>

namespace FoundDetail {

void failMissing(const QString &query, const std::source_location &where)
{
    const QString message =
        QStringLiteral("Used before it was there: %1 (looked for at %2:%3). A test waits for an "
                       "item (QTRY_VERIFY on the query) before it reads or presses it.")
            .arg(query, QString::fromUtf8(where.file_name()))
            .arg(where.line());
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
    else
        qCritical("%s", qPrintable(message));
    throw MissingItem();
}

} // namespace FoundDetail
