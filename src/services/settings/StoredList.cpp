#include "StoredList.h"

std::optional<QStringList> storedTextList(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::QString:
        return QStringList{stored.toString()};
    case QMetaType::QStringList:
        return stored.toStringList();
    case QMetaType::QVariantList: {
        QStringList texts;
        for (const QVariant &element : stored.toList()) {
            if (element.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(element.toString());
        }
        return texts;
    }
    default:
        return std::nullopt;
    }
}
