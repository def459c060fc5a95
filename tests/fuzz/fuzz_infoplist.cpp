#include "FuzzInput.h"
#include "InstalledApp.h"
#include "Lipo.h"

#include <QDir>

// An app bundle whose Info.plist holds any bytes: its identity, and its main executable,
// which never lies outside the bundle's Contents/MacOS.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString bundle = FuzzInput::scratch().filePath(QStringLiteral("Fuzz.app"));
    static const bool made = QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")) &&
                             FuzzInput::writeFile(bundle + QStringLiteral("/Contents/MacOS/Fuzz"),
                                                  QByteArrayLiteral("#!/bin/sh\n"));
    if (!made || !FuzzInput::writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                                       FuzzInput::bytes(data, size)))
        return 0;
    (void)bundleInfo(bundle);
    const InstalledApp app = InstalledApp::fromBundle(bundle);
    (void)app.name;
    const QString executable = Lipo::mainExecutable(bundle);
    FUZZ_CHECK(executable.isEmpty() ||
               executable.startsWith(bundle + QStringLiteral("/Contents/MacOS/")));
    return 0;
}
