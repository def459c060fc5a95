// The secure wipe's helper: run with administrator rights for what the app itself could not
// reach, it wipes the items it is given with the very walk the app uses (SecureEraser) and
// prints what became of each file. It takes no shell and no pattern, only canonical paths with
// the identity each item had when the user added it, and it checks every refusal itself, with
// the home folder of the user who asked, its own place and the mount table it sees; an item
// that belongs to another user than the one who asked (root apart) is refused.
//
//   korvane-wipe [--passes N] [--home HEX]... [--program HEX]... [--linked DEV:INO]...
//                [--left-behind DEV:BEGIN:END]... -- TARGET...
//
// TARGET is "<device>:<inode>:<path as hex>". --linked names a file some of whose names the
// app's own walk removed (and counted): it is not counted again, and the answer says when its
// data was overwritten here. --left-behind names a stretch of a disk (bytes BEGIN to END) whose
// old blocks the app's own walk left unwritten: the answer says which of it was written in
// place here. The answer on standard output is SecureEraser::encodeResults; status 0 once it is
// printed, 2 for a wrong call.
//
// Stopping: run with administrator rights, the helper can't be signalled by the app, but
// pkexec hands it the app's standard input. When that is a pipe (or a socket), a line "stop"
// on it, or its end (the app closed it, or is gone), stops the walk before the next file and
// between the chunks of a large one; the answer then says what was really done.

#include "DescriptorWalk.h"
#include "MountInfo.h"
#include "SecureEraser.h"
#include "WipeGuard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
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

// The app's stop channel on standard input (see above). A descriptor that is no pipe (the
// null device, a terminal) is not one: it would read as ended at once.
class StopChannel
{
public:
    StopChannel()
    {
        struct stat st = {};
        m_watched =
            ::fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    }

    // Looks without waiting; once it has said stop it always does.
    bool stopAsked()
    {
        if (m_stopped || !m_watched)
            return m_stopped;
        pollfd channel = {STDIN_FILENO, POLLIN, 0};
        if (::poll(&channel, 1, 0) <= 0)
            return false;
        if ((channel.revents & POLLNVAL) != 0)
            return m_stopped = true;
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0)
            return m_stopped = errno != EINTR && errno != EAGAIN;
        if (got == 0)
            return m_stopped = true;
        m_line.append(chunk, std::size_t(got));
        for (std::size_t end = m_line.find('\n'); end != std::string::npos;
             end = m_line.find('\n')) {
            if (m_line.compare(0, end, "stop") == 0)
                return m_stopped = true;
            m_line.erase(0, end + 1);
        }
        // Nothing but a stop line is looked for: anything longer is passed over.
        if (m_line.size() > 64)
            m_line.clear();
        return false;
    }

private:
    bool m_watched = false;
    bool m_stopped = false;
    std::string m_line;
};

int usage(const char *why)
{
    std::fprintf(stderr, "korvane-wipe: %s\n", why);
    std::fprintf(stderr, "usage: korvane-wipe [--passes N] [--home HEX]... [--program HEX]... "
                         "[--linked DEV:INO]... [--left-behind DEV:BEGIN:END]... -- "
                         "<device>:<inode>:<hex path>...\n");
    return 2;
}

// A user id written as pkexec writes one: decimal digits and nothing else (no sign, no blank),
// below the "no user" value (uid_t -1).
std::optional<std::uint32_t> userId(const std::string &text)
{
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value >= 0xffffffffULL)
        return std::nullopt;
    return std::uint32_t(value);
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

    StopChannel channel;
    SecureEraser::Options options;
    options.adminCanFollow = false;
    options.stop = &stopRequested;
    options.stopAsked = [&channel] { return channel.stopAsked(); };
    options.tellMet = true;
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
        } else if (arg == "--linked") {
            const auto file = SecureEraser::decodeFileKey(value);
            if (!file)
                return usage("--linked takes <device>:<inode>");
            options.linkedElsewhere.push_back(*file);
        } else if (arg == "--left-behind") {
            const auto stretch = SecureEraser::decodeStretch(value);
            if (!stretch)
                return usage("--left-behind takes <device>:<begin>:<end>");
            options.leftElsewhere.push_back(*stretch);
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
        const auto uid = userId(asker);
        if (!uid)
            return usage("PKEXEC_UID is not a user id");
        context.owner = *uid;
        WipeGuard::addHome(context, homeOf(uid_t(*uid)));
    }
    WipeGuard::addHome(context, homeOf(::getuid()));
    WipeGuard::addProgram(context, "/proc/self/exe");
    WipeGuard::addSystemItems(context);
    WipeGuard::setMounts(context, MountInfo::read());

    // Only canonical paths are taken: the app made them so, and a path that resolves
    // elsewhere now is not the item that was added. The others are walked as one run.
    std::vector<SecureEraser::TargetResult> results(targets.size());
    std::vector<SecureEraser::Target> taken;
    std::vector<std::size_t> takenAt;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto canonical = DescriptorWalk::canonicalItemPath(targets[i].path);
        if (canonical && *canonical != targets[i].path) {
            results[i].state = SecureEraser::TargetState::Changed;
            continue;
        }
        taken.push_back(targets[i]);
        takenAt.push_back(i);
    }
    const std::vector<SecureEraser::TargetResult> walked =
        SecureEraser::eraseTargets(taken, context, options);
    for (std::size_t k = 0; k < walked.size(); ++k)
        results[takenAt[k]] = walked[k];
    const std::string answer = SecureEraser::encodeResults(results);
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
