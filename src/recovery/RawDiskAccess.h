#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Read access to a raw disk the user may not open. The disk is never made readable for
// everyone: with the administrator's consent a small privileged helper opens it read-only and
// hands the open descriptor over a private socket to this process, which alone can use it.
namespace RawDiskAccess {

// An open read-only descriptor of one disk; closed with the last copy of its holder.
class Grant
{
public:
    Grant(QString path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}
    ~Grant();
    Grant(const Grant &) = delete;
    Grant &operator=(const Grant &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] int descriptor() const { return m_descriptor; }

private:
    QString m_path;
    int m_descriptor;
};

// Whether this process can open path for reading now (nothing is read).
[[nodiscard]] bool canOpenForReading(const QString &path);

// The helper program, beside the app or in its libexec folder; empty when neither has it.
[[nodiscard]] QString helperPath();

// The helper's arguments for a device and a socket. The helper is run by argument list with
// them (no shell between), so no device name is ever read as shell text.
[[nodiscard]] QStringList helperArguments(const QString &device, const QString &socketPath);

// Whether a received descriptor is what was asked for: open for reading only, and the same
// disk (or, for an image standing in for one, the same file) as path.
[[nodiscard]] bool descriptorMatches(int descriptor, const QString &path);

// Asks for a read-only descriptor of device through the administrator runner (the system's
// password prompt). Blocks while the prompt is up; call it off the GUI thread. None when the
// prompt was refused or anything failed.
[[nodiscard]] std::shared_ptr<Grant> request(const QString &device);

// Sends a descriptor over the socket at socketPath, as the helper does. For the helper and
// for tests standing in for it; false when it could not be sent.
bool sendDescriptor(const QString &socketPath, int descriptor);

} // namespace RawDiskAccess
