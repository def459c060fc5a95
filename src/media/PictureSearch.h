#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "HomeFolder.h"
#include "ImageDecode.h"

#include <memory>
#include <optional>

class ProcessControl;

// One folder the picture searches look through. Every file found under it carries its name
// as the place it was found.
struct PicturesModelRoot
{
    Q_GADGET
    QML_VALUE_TYPE(picturesRoot)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(bool cache MEMBER cache)

public:
    QString name;
    QString path; // absolute, no trailing slash
    bool cache = false;

    friend bool operator==(const PicturesModelRoot &, const PicturesModelRoot &) = default;
};

// What the system says of one mounted volume; a value it could not tell is absent.
struct MountedVolumeFacts
{
    QString path;
    std::optional<QString> name;
    std::optional<bool> isRootFileSystem;
    std::optional<bool> isBrowsable;
    std::optional<bool> isLocal;
};

// Where pictures are looked for and the one search that finds them. Nothing here keeps state.
namespace PictureSearch {

// Lower-case extensions in search order: pictures only, pictures then videos, videos only.
// AVIF ("avif", after the long-standing picture kinds) only where it can be read (readsAvif: see
// ImageDecode::readsAvif): a picture listed must show.
[[nodiscard]] QStringList pictureExtensions(bool readsAvif = ImageDecode::readsAvif());
[[nodiscard]] QStringList mediaExtensions(bool readsAvif = ImageDecode::readsAvif());
[[nodiscard]] const QStringList &movieExtensions();
// What a search leaves out for want of a reader, as a sentence without its end; empty when
// nothing is.
[[nodiscard]] QString unreadableKinds(bool readsAvif = ImageDecode::readsAvif());
// Whether a file name ends in one of the video extensions (case ignored, whole extension).
[[nodiscard]] bool isMovie(const QString &path);

// The personal folders (the user's Pictures, Desktop, Downloads, Documents, Movies (videos)
// and Public from UserFolders, each named as that gives it) and the shared folder, then
// (includeCaches) the cache and app-data folders, under home. Reads the system's list of the
// user's folders: call it off the GUI thread.
[[nodiscard]] QList<PicturesModelRoot> roots(bool includeCaches,
                                             const QString &home = homeFolder());

// One "Drive · <name>" root per mounted volume that is not the startup volume and does not
// say it is hidden from browsing or not local (network); an unknown value never excludes.
[[nodiscard]] QList<PicturesModelRoot> externalRoots(const QList<MountedVolumeFacts> &volumes);
// The mounted volumes of this system, in mount order, from its mount table (a readable
// mountinfo text); none when the table can't be read.
[[nodiscard]] QList<MountedVolumeFacts>
mountedVolumes(const QString &mountInfoPath = QStringLiteral("/proc/self/mountinfo"));

// Why root is not searched, or empty when it may be: a root that is, or leads through a link
// to, the home folder or a folder holding it ("/", "/home") would walk the whole home and
// more (a Movies folder linked to "/" walks the disk) and offer the system's files for the
// Trash. One sentence without its end, naming the root and where it leads.
[[nodiscard]] QString rootRefusal(const PicturesModelRoot &root, const QString &home);
// The roots that may be searched, in order; each refusal is added to *refused.
[[nodiscard]] QList<PicturesModelRoot> searchable(const QList<PicturesModelRoot> &roots,
                                                  const QString &home, QStringList *refused);

// The search line for one root: regular files whose name ends in one of the extensions (case
// ignored), at most limit of them. A root that is itself a symbolic link (a Pictures folder
// kept on another disk) is followed, as the user chose it; links inside it are not, and
// neither are other file systems mounted below it (a network share, a phone): find stays on
// the root's device, and the mount points given in leftOut (as find prints them, the root
// as given and the rest: bind mounts of the same device are only known by the mount table)
// are not gone into. Paths come out one per line with any line feed inside a name carried as
// a NUL byte, so a name with a line feed can't pass for another path.
[[nodiscard]] QString findCommand(const QString &root, const QStringList &extensions, int limit,
                                  const QStringList &leftOut = {});

// The file systems mounted inside root (see SameFileSystem.h), which a search of it leaves
// out: each as find prints it, below root as given. A mount point whose name is not text is
// not listed (find still stays on the root's device).
[[nodiscard]] QStringList mountsInside(const QString &root);
// The paths of findCommand's output, in the order printed, each its own bytes: a name need not
// be text, and read as text it would name another file or none.
[[nodiscard]] QList<QByteArray> parseFindOutput(const QByteArray &output);

} // namespace PictureSearch

// The files under root with one of the extensions, at most limit, in the order the search
// printed them, each path its own bytes (see NativePath.h); nothing (and no search) when root
// does not exist. The file systems mounted inside root are not searched; leftOut (when given)
// gets a sentence for each. When the search could not be run at all (its shell could not be
// started), notRun (when given) says why and leftOut gets a sentence for the root: that is no
// search that found nothing. Blocks while it searches. Stopping control ends the search under way
// at once (the searching tools with it) and starts no other: a scan's model stops it when it goes,
// so closing the window doesn't wait for a search of a large folder.
[[nodiscard]] QList<QByteArray> findFiles(const QString &root, const QStringList &extensions,
                                          int limit,
                                          const std::shared_ptr<ProcessControl> &control = {},
                                          QStringList *leftOut = nullptr,
                                          QString *notRun = nullptr);
