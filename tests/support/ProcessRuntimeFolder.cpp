#include "ProcessRuntimeFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

class RuntimeFolderOfProcess
{
public:
    RuntimeFolderOfProcess()
    {
        // mkdtemp makes it 0700, as a runtime folder must be.
        QByteArray pattern =
            QFile::encodeName(QDir::tempPath() + QStringLiteral("/korvane-test-XXXXXX"));
        if (!mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        qputenv("XDG_RUNTIME_DIR", m_path);
    }
    ~RuntimeFolderOfProcess()
    {
        if (m_path.isEmpty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path.constData(), ignored);
    }
    RuntimeFolderOfProcess(const RuntimeFolderOfProcess &) = delete;
    RuntimeFolderOfProcess &operator=(const RuntimeFolderOfProcess &) = delete;

    [[nodiscard]] QString path() const { return QFile::decodeName(m_path); }

private:
    QByteArray m_path;
};

RuntimeFolderOfProcess &runtimeFolderOfProcess()
{
    static RuntimeFolderOfProcess folder;
    return folder;
}

// Made before main(), so nothing the test does can have used the shared folder first.
[[maybe_unused]] const bool runtimeFolderMadeAtStart = !runtimeFolderOfProcess().path().isNull();

} // namespace

QString processRuntimeFolder()
{
    return runtimeFolderOfProcess().path();
}
