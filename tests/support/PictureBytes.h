#pragma once

#include <QByteArray>
#include <QImage>

// The bytes of a picture as Qt's writer of that format (JPEG, PNG, ...) saves it; quality -1
// for the writer's default. Empty when the format has no writer.
[[nodiscard]] QByteArray pictureBytes(const QImage &picture, const char *format, int quality = -1);
