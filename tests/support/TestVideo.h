#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

// Writes a small Motion-JPEG AVI: one frame per colour, at fps frames a second, so a test
// knows which colour shows at which time. False when it could not be written.
bool writeTestVideo(const QString &path, const QList<QColor> &frames, int fps,
                    QSize size = QSize(64, 48));
