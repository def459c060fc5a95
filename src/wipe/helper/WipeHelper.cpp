// The secure wipe's helper: run with administrator rights for what the app itself could not
// reach, it wipes the items it is given with the very walk the app uses (SecureEraser) and
// prints what became of each file. It takes no shell and no pattern, only canonical paths with
// the identity each item had when the user added it, and it checks every refusal itself, with
// the home folder of the user who asked, its own place and the mount table it sees; an item
// that belongs to another user than the one who asked (root apart) is refused.
//
//   korvane-wipe [--passes N] [--home HEX]... [--program HEX]... -- TARGET...
//
// TARGET is "<device>:<inode>:<path as hex>". The answer on standard output is
// SecureEraser::encodeResults; status 0 once it is printed, 2 for a wrong call.

#include "DescriptorWalk.h"
#include "MountInfo.h"
#include "SecureEraser.h"
#include "WipeGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> stopRequested{false};

void onStopSignal(int)
{
    stopRequested.store(true);
}

int usage(const char *why)
{
    std::fprintf(stderr, "korvane-wipe: %s\n", why);
    std::fprintf(stderr, "usage: korvane-wipe [--passes N] [--home HEX]... [--program HEX]... -- "
                         "<device>:<inode>:<hex path>...\n");
    return 2;
}

// The home folder of a user id from the password database.
std::string homeOf(uid_t uid)
{
    struct passwd entry = {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace

int main(int argc, char **argv)
{
    ::umask(077);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);

    SecureEraser::Options options;
    options.adminCanFollow = false;
    options.stop = &stopRequested;
    WipeGuard::Context context;
    std::vector<SecureEraser::Target> targets;
    bool inTargets = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (inTargets) {
            const auto target = SecureEraser::decodeTarget(arg);
            if (!target)
                return usage("a target is not of the form <device>:<inode>:<hex path>");
            targets.push_back(*target);
            continue;
        }
        if (arg == "--") {
            inTargets = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage("an option lacks its value");
        const std::string value = argv[++i];
        if (arg == "--passes") {
            if (value.size() != 1 || value[0] < '1' || value[0] > '9')
                return usage("--passes takes 1 to 9");
            options.passes = value[0] - '0';
        } else if (arg == "--home" || arg == "--program") {
            const auto path = SecureEraser::fromHex(value);
            if (!path || path->empty() || (*path)[0] != '/')
                return usage("a path is not an absolute path as hex");
            if (arg == "--home")
                WipeGuard::addHome(context, *path);
            else
                WipeGuard::addProgram(context, *path);
        } else {
            return usage("unknown option");
        }
    }
    if (targets.empty())
        return usage("no target");

    // The refusals stand on what this process sees, not only on what it was told: the home
    // of the user who asked for administrator rights (and of the one it runs as), and where
    // this program itself lies.
    // Only the asker's own items (or root's) are taken, whatever the arguments name.
    context.owner = std::uint32_t(::getuid());
    if (const char *asker = std::getenv("PKEXEC_UID")) {
        char *end = nullptr;
        errno = 0;
        const unsigned long uid = std::strtoul(asker, &end, 10);
        if (errno != 0 || !end || *end != '\0' || end == asker || uid > 0xffffffffUL ||
            asker[0] == '-')
            return usage("PKEXEC_UID is not a user id");
        context.owner = std::uint32_t(uid);
        WipeGuard::addHome(context, homeOf(uid_t(uid)));
    }
    WipeGuard::addHome(context, homeOf(::getuid()));
    WipeGuard::addProgram(context, "/proc/self/exe");
    WipeGuard::addSystemItems(context);
    if (const auto mounts = MountInfo::read())
        context.mountPoints = MountInfo::mountPoints(*mounts);

    std::vector<SecureEraser::TargetResult> results;
    for (const SecureEraser::Target &target : targets) {
        // Only canonical paths are taken: the app made them so, and a path that resolves
        // elsewhere now is not the item that was added.
        const auto canonical = DescriptorWalk::canonicalItemPath(target.path);
        if (canonical && *canonical != target.path) {
            SecureEraser::TargetResult changed;
            changed.state = SecureEraser::TargetState::Changed;
            results.push_back(changed);
            continue;
        }
        results.push_back(SecureEraser::eraseTarget(target, context, options));
    }
    const std::string answer = SecureEraser::encodeResults(results);
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
