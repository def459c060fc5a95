#pragma once

#include "TaskPane.h"

#include <QtQml/qqml.h>

// The task pane model lives in services/, which knows nothing of QML; this makes it a QML
// type. Panes are made by the root model (or subclassed), never from QML.
struct TaskPaneForeign
{
    Q_GADGET
    QML_FOREIGN(TaskPane)
    QML_NAMED_ELEMENT(TaskPane)
    QML_UNCREATABLE("task panes are created by the root model")
};
