#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

// Writes a small Motion-JPEG AVI: one frame per colour, at fps frames a second, so a test
// knows which colour shows at which time. False when it could not be written.
bool writeTestVideo(const QString &path, const QList<QColor> &frames, int fps,
                    QSize size = QSize(64, 48));

// The same frames as an MPEG-4 file (a QuickTime Photo-JPEG track), as a phone's video
// container is. False when it could not be written.
bool writeTestMp4(const QString &path, const QList<QColor> &frames, int fps,
                  QSize size = QSize(64, 48));
