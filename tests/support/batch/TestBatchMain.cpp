#include "TestBatch.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

std::map<std::string, TestBatch::Runner> &testBatchRunners()
{
    static std::map<std::string, TestBatch::Runner> runners;
    return runners;
}

} // namespace

bool TestBatch::add(const char *file, Runner runner)
{
    // The name is the file's: tests/<folder>/tst_<Name>.cpp -> tst_<Name>.
    std::string name = file;
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    testBatchRunners()[name] = runner;
    return true;
}

// <program> tst_<Name> [QtTest's arguments...]
int main(int argc, char *argv[])
{
    const auto &runners = testBatchRunners();
    const auto found = argc > 1 ? runners.find(argv[1]) : runners.end();
    if (found == runners.end()) {
        std::fprintf(stderr, "usage: %s TEST [QtTest arguments]; its tests:\n", argv[0]);
        for (const auto &entry : runners)
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    // The machine's own folders are read from an empty tree of the program's own, as its homes
    // are (TempHome gives each home one too): a test never finds what another program left in
    // the machine's /Library.
    // (The variable is kSystemRootVariable of src/services/places/SystemRoot.h.)
    std::optional<QTemporaryDir> systemRoot;
    if (!qEnvironmentVariableIsSet("KORVANE_SYSTEM_ROOT")) {
        systemRoot.emplace(QDir::tempPath() + QStringLiteral("/korvane-system-XXXXXX"));
        qputenv("KORVANE_SYSTEM_ROOT", QFile::encodeName(systemRoot->path()));
    }
    TestBatch::setRunning(argv[1], argc - 2, argv + 2);
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    return found->second(argc - 1, arguments.data());
}
