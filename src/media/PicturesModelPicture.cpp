#include "PicturesModelPicture.h"

#include "PictureSearch.h"

#include <QFileInfo>

QString PicturesModelPicture::name() const
{
    return QFileInfo(path).fileName();
}

bool PicturesModelPicture::isMovie() const
{
    return PictureSearch::isMovie(path);
}
