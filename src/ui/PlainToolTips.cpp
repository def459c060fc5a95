#include "PlainToolTips.h"

#include "ToolTipWindows.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace PlainToolTips {

bool install(QQmlEngine *engine)
{
    // ToolTip.toolTip is the engine's shared instance, made here if it was not yet.
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "Item {\n"
                      "    property bool plain: false\n"
                      "    readonly property var tip: ToolTip.toolTip\n"
                      "    Component.onCompleted: {\n"
                      "        const shown = ToolTip.toolTip.contentItem\n"
                      "        if (shown && shown.textFormat !== undefined) {\n"
                      "            shown.textFormat = Text.PlainText\n"
                      "            plain = true\n"
                      "        }\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    const std::unique_ptr<QObject> setter(component.create());
    if (!setter || !setter->property("plain").toBool()) {
        qWarning().noquote() << "tooltips could not be made plain:" << component.errorString();
        return false;
    }
    ToolTipWindows::guard(setter->property("tip").value<QObject *>());
    return true;
}

} // namespace PlainToolTips
