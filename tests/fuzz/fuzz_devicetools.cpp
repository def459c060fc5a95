#include "BackupEnd.h"
#include "BackupProgress.h"
#include "DeviceNames.h"
#include "DeviceToolOutput.h"
#include "FuzzInput.h"
#include "InstalledAppsOutput.h"

// What the phone tools print, of any text: the device lister's UDIDs, one device's values,
// the app installer's listings, the backup tool's progress lines and its last lines, and a
// device name made into a folder name (which never leaves its folder).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    const QString whole = QString::fromUtf8(rest);
    QStringList fields;
    for (int i = 0; i < 11; ++i)
        fields << QString::fromUtf8(FuzzInput::nextField(rest)).trimmed();

    for (const QString &udid : DeviceToolOutput::parseUdids(whole))
        FUZZ_CHECK(DeviceToolOutput::isPlausibleUdid(udid));
    (void)DeviceToolOutput::value({0, whole});
    (void)DeviceToolOutput::parseWholeNumber(fields.at(0));
    (void)DeviceToolOutput::pairingValidated({0, whole});
    FUZZ_CHECK(DeviceToolOutput::lastLines(whole, 5).size() <= 5);
    const DeviceToolOutput::DeviceValues values{fields.at(0), fields.at(1), fields.at(2),
                                                fields.at(3), fields.at(4), fields.at(5),
                                                fields.at(6), fields.at(7), fields.at(8),
                                                fields.at(9), !fields.at(10).isEmpty()};
    const DeviceModelDevice device = DeviceToolOutput::deviceFrom(QStringLiteral("00008110-1"), values);
    FUZZ_CHECK(device.capacityTotal >= 0 && device.capacityUsed >= 0);
    FUZZ_CHECK(device.freeSpaceRead || device.capacityUsed == 0);
    FUZZ_CHECK(device.batteryPercent >= -1 && device.batteryPercent <= 100);
    (void)DeviceNames::marketingName(fields.at(1));

    for (const DeviceModelInstalledApp &app : InstalledAppsOutput::parseListing(whole))
        FUZZ_CHECK(!app.id.isEmpty());
    (void)InstalledAppsOutput::removalSucceeded(0, whole);
    (void)InstalledAppsOutput::removalFailureReason(whole);

    const QStringList lines = whole.split(u'\n');
    qint64 counter = 0;
    for (const QString &line : lines) {
        const std::optional<double> percent = BackupProgress::parsePercent(line);
        if (percent) {
            FUZZ_CHECK(*percent >= 0 && *percent <= 100);
            const int shown = BackupProgress::wholePercent(*percent / 100.0);
            FUZZ_CHECK(shown >= 0 && shown <= 100);
            const BackupProgress::ProgressPoint point{*percent / 100.0, double(counter)};
            (void)BackupProgress::remainingText(BackupProgress::ProgressPoint{0, 0}, point,
                                                double(counter) + 1);
        }
        (void)BackupProgress::isDetailLine(line.trimmed(), ++counter, percent.has_value());
    }
    const QStringList last = DeviceToolOutput::lastLines(whole, BackupEnd::kTailLines);
    for (const int status : {0, 1, -15, 255})
        (void)BackupEnd::outcome(status, last, 1);
    (void)BackupEnd::failureText(last, 0.5, QStringLiteral("1m 0s"));
    FUZZ_CHECK(!BackupEnd::isRetryable(whole.toLower()) || !whole.isEmpty());

    const QString folder = DeviceNames::folderSafeName(fields.at(0));
    FUZZ_CHECK(!folder.contains(u'/') && folder != u"." && folder != u"..");
    return 0;
}
