#include "WipeGuard.h"

#include "DescriptorWalk.h"

namespace WipeGuard {

using DescriptorWalk::isSameOrInside;

const std::vector<std::string> &systemFolders()
{
    static const std::vector<std::string> folders{
        "/bin",  "/boot",   "/dev",     "/etc",     "/lib",          "/lib32", "/lib64",  "/libx32",
        "/proc", "/run",    "/sbin",    "/sys",     "/usr",          "/var",   "/opt",    "/snap",
        "/srv",  "/System", "/Library", "/private", "/Applications", "/cores", "/Volumes"};
    return folders;
}

void addHome(Context &context, const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return;
    const auto resolved = DescriptorWalk::canonicalPath(path);
    context.homes.push_back(resolved ? *resolved : DescriptorWalk::tidyPath(path));
    const auto named = DescriptorWalk::canonicalItemPath(path);
    if (named && *named != context.homes.back())
        context.homes.push_back(*named);
}

void addProgram(Context &context, const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return;
    const auto resolved = DescriptorWalk::canonicalPath(path);
    context.programs.push_back(resolved ? *resolved : DescriptorWalk::tidyPath(path));
}

std::optional<Refusal> refusalFor(const std::string &canonicalPath, const Context &context)
{
    const std::string &path = canonicalPath;
    if (!DescriptorWalk::hasCanonicalForm(path))
        return Refusal::NotFullPath;
    if (path == "/")
        return Refusal::WholeDisk;
    for (const std::string &home : context.homes) {
        if (isSameOrInside(home, path))
            return Refusal::HomeOrHoldsHome;
    }
    if (path.find('/', 1) == std::string::npos)
        return Refusal::TopLevel;
    // The folders drives are mounted in, and each user's folder there.
    for (const char *root : {"/media", "/run/media"}) {
        const std::string folder(root);
        if (path == folder || (isSameOrInside(path, folder) &&
                               path.find('/', folder.size() + 1) == std::string::npos))
            return Refusal::MountRoot;
    }
    if (path == "/mnt")
        return Refusal::MountRoot;
    bool inHome = false;
    for (const std::string &home : context.homes)
        inHome = inHome || (home != "/" && isSameOrInside(path, home));
    if (!inHome) {
        for (const std::string &folder : systemFolders()) {
            if (isSameOrInside(path, folder))
                return Refusal::SystemFolder;
        }
    }
    if (!context.mountPoints)
        return Refusal::MountsUnknown;
    for (const std::string &mount : *context.mountPoints) {
        if (mount == path)
            return Refusal::MountPoint;
    }
    for (const std::string &mount : *context.mountPoints) {
        if (isSameOrInside(mount, path))
            return Refusal::HoldsMountPoint;
    }
    for (const std::string &program : context.programs) {
        if (!program.empty() && isSameOrInside(program, path))
            return Refusal::HoldsApp;
    }
    return std::nullopt;
}

} // namespace WipeGuard
