#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Drives by name. The design speaks of "/Volumes/<name>"; on macOS that is where volumes
// mount, elsewhere they mount under /media/$USER/<name> or /run/media/$USER/<name>.

// The folders under which this system mounts volumes by name.
[[nodiscard]] QStringList volumeMountRoots();

// Where the volume called name is (or would be) mounted: the first mount root holding an
// entry of that name, otherwise the first mount root joined with the name.
[[nodiscard]] QString volumePath(const QString &name);

// A path written the macOS way ("/Volumes/<name>/rest") mapped to this system's mount roots;
// every other path is returned unchanged.
[[nodiscard]] QString mappedVolumePath(const QString &path);

// Whether path is a mounted volume: a folder whose device differs from its parent's (the root
// of a file system), not merely a folder that exists where a drive would be mounted.
[[nodiscard]] bool isMountedVolume(const QString &path);

// Tests stand in for the mount test (a temp folder is never a mount); an empty function
// restores the real one.
void setMountTestForTesting(std::function<bool(const QString &)> test);

// The archive drive's root: the setting "vxArchiveDrive" (default "/Volumes/Storage"),
// mapped through mappedVolumePath.
[[nodiscard]] QString archiveDriveRoot();
