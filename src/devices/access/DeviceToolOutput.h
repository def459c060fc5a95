#pragma once

#include "DeviceModelDevice.h"
#include "Shell.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the phone tools print, read into values; pure.
namespace DeviceToolOutput {

// A UDID as the device lister prints them: hexadecimal groups joined by single hyphens
// (40 digits for older devices, 8-16 for newer ones), at most 64 characters.
[[nodiscard]] bool isPlausibleUdid(const QString &text);

// The lister's output: one UDID a line, in the order printed (duplicates kept), blanks and
// tabs around each trimmed, empty lines dropped, and lines that are not UDID-shaped skipped:
// they would name no real device, and nothing is ever run with them.
[[nodiscard]] QStringList parseUdids(const QString &output);

// One value read from the device: the output trimmed; empty when the tool failed (a locked
// or untrusted device, a missing key).
[[nodiscard]] QString value(const ShellResult &result);

// An optional "+" or "-" and decimal digits, nothing else, within 64 bits.
[[nodiscard]] std::optional<qint64> parseWholeNumber(const QString &text);

// The pairing test passed: the tool succeeded and said so.
[[nodiscard]] bool pairingValidated(const ShellResult &result);
// The pairing test answered that the device does not trust this computer: the tool ended by
// itself, failed, and said the device is not paired or the trust prompt was not accepted. A
// crash, a hang, silence, a locked device or a connection that failed answer nothing about
// trust.
[[nodiscard]] bool pairingRefused(const ShellResult &result);

// The last count non-empty lines of a tool's output, in order.
[[nodiscard]] QStringList lastLines(const QString &output, int count);

// The texts read for one device, as read (already trimmed).
struct DeviceValues
{
    QString name;
    QString product;
    QString version;
    QString build;
    QString deviceClass;
    QString serial;
    QString wifiMac;
    QString totalCapacity;
    QString available;
    QString battery;
    bool paired = false;
    bool pairingChecked = false; // the pairing test ran to an answer
};

// The record: "iOS device" for an empty name, 0 for a capacity that is not a number, used
// space never below 0, -1 for a battery level that is not a number.
[[nodiscard]] DeviceModelDevice deviceFrom(const QString &udid, const DeviceValues &values);

} // namespace DeviceToolOutput
