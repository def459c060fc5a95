#pragma once

#include "PictureSearch.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What kind of file a picture path is, for screens that only have the path.
class PictureKinds : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PictureKinds(QObject *parent = nullptr) : QObject(parent) {}

    // A video by its whole extension, case ignored ("clip.MOV" is, "a.mpe" is not).
    [[nodiscard]] Q_INVOKABLE bool isMovie(const QString &path) const
    {
        return PictureSearch::isMovie(path);
    }
};
