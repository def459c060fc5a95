#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// One picture or video the finder found: its file, size and the folder it was found under.
struct PicturesModelPicture
{
    Q_GADGET
    QML_VALUE_TYPE(picture)
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(bool caution MEMBER caution)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(bool isMovie READ isMovie)

public:
    QString path; // absolute; the picture's identity
    qint64 bytes = 0;
    QString source;
    // Part of another app's data or of a photo library package: trashing it can break that
    // app's library, so it is only ever ticked one by one.
    bool caution = false;

    [[nodiscard]] QString id() const { return path; }
    [[nodiscard]] QUrl url() const { return QUrl::fromLocalFile(path); }
    [[nodiscard]] QString name() const;
    [[nodiscard]] bool isMovie() const;

    friend bool operator==(const PicturesModelPicture &, const PicturesModelPicture &) = default;
};
Q_DECLARE_METATYPE(PicturesModelPicture)
