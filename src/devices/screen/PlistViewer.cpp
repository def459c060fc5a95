#include "PlistViewer.h"

#include "Continuation.h"
#include "PlistText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtConcurrent>

void PlistViewer::load(const QByteArray &data)
{
    if (m_started)
        return;
    m_started = true;
    Continuation::after(QtConcurrent::run(workPool(), [data] {
        return plistText(data);
    })).then(this, [this](const QString &text) {
        m_text = text;
        emit textChanged();
    });
}

void PlistViewer::copy() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_text);
    }
}
