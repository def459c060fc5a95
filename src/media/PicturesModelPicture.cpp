#include "PicturesModelPicture.h"

#include "PictureSearch.h"

#include "NativePath.h"

#include <QFile>
#include <QFileInfo>

PicturesModelPicture PicturesModelPicture::found(const QByteArray &native)
{
    PicturesModelPicture picture;
    picture.path = NativePath::shown(native);
    if (!NativePath::readsAsItself(native))
        picture.nativePath = native;
    return picture;
}

QString PicturesModelPicture::id() const
{
    return nativePath.isEmpty() ? path : NativePath::key(nativePath);
}

QByteArray PicturesModelPicture::pathBytes() const
{
    return nativePath.isEmpty() ? QFile::encodeName(path) : nativePath;
}

QUrl PicturesModelPicture::url() const
{
    return nativePath.isEmpty() ? QUrl::fromLocalFile(path) : NativePath::toUrl(nativePath);
}

QString PicturesModelPicture::name() const
{
    return QFileInfo(path).fileName();
}

bool PicturesModelPicture::isMovie() const
{
    return PictureSearch::isMovie(path);
}
