#pragma once

#include "TempHome.h"

#include <QList>
#include <QString>
#include <QStringList>

// The stand-in phone tools of tests/fakebin in a test's home: they print recorded device
// output chosen by a scenario (see fakebin/fakedevice.sh) and record every call's arguments.
class FakeDevices
{
public:
    // Installs the stand-ins of the five phone tools into the home's .local/bin.
    explicit FakeDevices(const TempHome &home);

    // The folder the stand-ins are in, for the model's tool folders.
    [[nodiscard]] QString folder() const;
    void setScenario(const QString &name) const;
    // "accept" (the default) or "refuse".
    void setPairResult(const QString &result) const;
    // Every call so far: the tool's name, then its arguments exactly as received.
    [[nodiscard]] QList<QStringList> calls() const;
    void clearCalls() const;

    static inline const QString kAnna = QStringLiteral("00008110-001A2B3C0E41801E");
    static inline const QString kIpad = QStringLiteral("5d2f7c1e9a0b4c3d8e7f6a5b4c3d2e1f0a9b8c7d");
    static inline const QString kNew = QStringLiteral("00008030-000E5D2A1BC3402E");
    static inline const QString kEve = QStringLiteral("00008120-0011223344556677");

private:
    const TempHome &m_home;
};
