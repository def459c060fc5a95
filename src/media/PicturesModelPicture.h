#pragma once

#include "ListedItem.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One picture or video the finder found: its file, size and the folder it was found under.
struct PicturesModelPicture
{
    Q_GADGET
    QML_VALUE_TYPE(picture)
    // The file with every byte of its name kept (for revealing and opening it).
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString path MEMBER path)
    // Whether path names the file exactly; a name that is not text is shown with its bad bytes
    // written out, and only acted on through url and id.
    Q_PROPERTY(bool pathIsText READ pathIsText)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(bool caution MEMBER caution)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(bool isMovie READ isMovie)

public:
    QString path; // absolute; as shown (see nativePath)
    qint64 bytes = 0;
    QString source;
    // Part of another app's data or of a photo library package: trashing it can break that
    // app's library, so it is only ever ticked one by one.
    bool caution = false;
    // The path's own bytes where the file system's name is not text (empty when path names the
    // file exactly): whatever acts on the picture uses these.
    QByteArray nativePath;
    // What stood at the path when the search listed it: the move to the Trash minutes later
    // acts only on that same file (see ListedItem.h).
    std::optional<ListedItem::Identity> listed;

    // A picture found by its path's bytes: path, and nativePath where the name is not text.
    [[nodiscard]] static PicturesModelPicture found(const QByteArray &native);

    // The picture's identity: its path where that is text; otherwise a key no text path has.
    [[nodiscard]] QString id() const;
    [[nodiscard]] bool pathIsText() const { return nativePath.isEmpty(); }
    // What acting on the picture acts on: nativePath, else the bytes of path.
    [[nodiscard]] QByteArray pathBytes() const;
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] bool isMovie() const;

    friend bool operator==(const PicturesModelPicture &, const PicturesModelPicture &) = default;
};
Q_DECLARE_METATYPE(PicturesModelPicture)
