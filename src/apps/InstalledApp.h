#pragma once

#include "ListedItem.h"
#include "VisibleText.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One application bundle on this Mac, as the uninstaller, the leftovers searches, thinning
// and the Trash watch see it. Identified by its path; equality covers every field.
struct InstalledApp
{
    Q_GADGET
    QML_VALUE_TYPE(installedApp)

    Q_PROPERTY(QString id READ id)
    // Every byte of the bundle's path: a name that is not text is kept here percent-encoded.
    Q_PROPERTY(QUrl url MEMBER url)
    Q_PROPERTY(QString path READ path)
    Q_PROPERTY(QString name MEMBER name)
    // name and path for one line: control characters shown as marks.
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString displayPath READ displayPath)
    // Whether path names the bundle exactly; where not, nothing may act on path as text.
    Q_PROPERTY(bool pathIsText READ pathIsText)
    Q_PROPERTY(QString bundleID READ bundleIDText)
    Q_PROPERTY(QString version READ versionText)

public:
    QUrl url;
    QString name;
    std::optional<QString> bundleID;
    std::optional<QString> version;
    // What stood at the bundle's path when it was read: moving the app to the Trash later acts
    // only on that same bundle (see ListedItem.h).
    std::optional<ListedItem::Identity> listed;

    // Reads the bundle at url. Never fails: a bundle that can't be read is named after its
    // file and has no id or version.
    [[nodiscard]] static InstalledApp fromBundle(const QUrl &url);
    [[nodiscard]] static InstalledApp fromBundle(const QString &path);
    // The same for a path's own bytes, which need not be text (see NativePath.h).
    [[nodiscard]] static InstalledApp fromNativeBundle(const QByteArray &path);
    // The URL that keeps every byte of a bundle's path.
    [[nodiscard]] static QUrl urlOf(const QByteArray &path);

    // The application folders searched for bundles: /Applications, its Utilities folder and
    // the home folder's Applications.
    [[nodiscard]] static QStringList applicationFolders();
    // Every bundle in the folders, and in the plain (extension-less) folders directly inside
    // them, once per path, in the order found. Blocks; unreadable folders are passed over.
    // listedFolders, when given, receives how many of the folders could be listed at all.
    [[nodiscard]] static QList<InstalledApp>
    scanApplications(const QStringList &folders = applicationFolders(),
                     int *listedFolders = nullptr);

    // Whether path is an application bundle (a folder named "*.app") that the scan would find:
    // directly in one of the folders, or in a plain folder inside one. Links and ".." are
    // resolved first, so nothing outside those folders passes.
    [[nodiscard]] static bool
    isInApplicationFolder(const QString &path, const QStringList &folders = applicationFolders());

    // Whether a file or folder name (a last path component) belongs to this app: by bundle
    // id (whole id, or the id followed by ".", "-" or "_", or ending in "." and the id), by
    // display name, or by the bundle's file name.
    [[nodiscard]] bool matches(const QString &candidate) const;
    // The bundle id part of matches() alone.
    [[nodiscard]] bool matchesID(const QString &candidate) const;

    // The path where it is text; otherwise a form no text path has (a text path may read
    // exactly as path() shows one that is not), so two bundles never share an id.
    [[nodiscard]] QString id() const;
    // The bundle's path as text; where it does not read as itself, its bytes are written out
    // (NativePath::shown), so it only names the bundle for display and as an id: whatever acts
    // on the bundle uses nativePath().
    [[nodiscard]] QString path() const;
    [[nodiscard]] QByteArray nativePath() const;
    [[nodiscard]] bool pathIsText() const;
    // The bundle's file name without ".app".
    [[nodiscard]] QString fileBaseName() const;
    // The name comes from the bundle's own Info.plist, which may hold a megabyte: cut and
    // marked as a label may be given it.
    [[nodiscard]] QString displayName() const { return shownLabel(name); }
    [[nodiscard]] QString displayPath() const { return visibleText(path()); }
    [[nodiscard]] QString bundleIDText() const { return bundleID.value_or(QString()); }
    [[nodiscard]] QString versionText() const { return version.value_or(QString()); }

    friend bool operator==(const InstalledApp &, const InstalledApp &) = default;
};

// The keys of a bundle's Info.plist that apps are read by (its display name, identifier,
// version, executable and icon file), through the bounded reader of PlistKeys.h; empty when
// the bundle has none that reads. Bundles keep it in Contents/ (applications) or at their top
// (flat bundles).
[[nodiscard]] std::optional<QVariantMap> bundleInfo(const QString &bundlePath);
// The same for a bundle path's own bytes.
[[nodiscard]] std::optional<QVariantMap> bundleInfo(const QByteArray &bundlePath);
