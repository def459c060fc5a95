#include "FuzzInput.h"
#include "MalwareChecks.h"

// Signature verdicts: codesign's and spctl's reports about a file (whose path they echo),
// the verdict they lead to, and the configuration profiles' listing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    const QString path = QString::fromUtf8(FuzzInput::nextField(rest));
    const QString codesign = QString::fromUtf8(FuzzInput::nextField(rest));
    const QString spctl = QString::fromUtf8(FuzzInput::nextField(rest));
    const QString profiles = QString::fromUtf8(rest);

    const MalwareFinding::Sign sign =
        MalwareChecks::signFromReports(path, codesign, [&spctl] { return spctl; });
    (void)MalwareChecks::hasAdhocFlag(codesign);
    MalwareTarget target;
    target.name = path.section(u'/', -1);
    target.source = QStringLiteral("Launch agent");
    target.exec = path;
    target.label = codesign.left(200);
    for (const bool matched : {false, true}) {
        const auto [verdict, reason] = MalwareChecks::verdict(target, sign, matched);
        (void)MalwareFinding::toRaw(verdict);
    }
    (void)MalwareChecks::isUnusualLocation(path);
    (void)MalwareChecks::parseProfiles(profiles);
    return 0;
}
