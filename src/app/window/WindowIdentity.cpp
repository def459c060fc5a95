#include "WindowIdentity.h"

#include <QGuiApplication>

namespace WindowIdentity {

QIcon icon()
{
    return QIcon(QStringLiteral(":/Korvane/icons/korvane.svg"));
}

void apply()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    QGuiApplication::setWindowIcon(icon());
}

} // namespace WindowIdentity
