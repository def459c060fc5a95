#include "BrewModel.h"
#include "FuzzInput.h"
#include "Homebrew.h"
#include "UpdatesModel.h"

// The package tools' output: brew's lists, its JSON of outdated packages, its version and its
// search, mas's and softwareupdate's lists. A store id that reaches a command is digits only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    const QString brew = QStringLiteral("/opt/homebrew/bin/brew");
    (void)UpdatesModel::parseBrewOutdated(text, false, brew);
    (void)UpdatesModel::parseBrewOutdated(text, true, brew);
    (void)UpdatesModel::parseMasOutdated(text, QStringLiteral("/opt/homebrew/bin/mas"));
    const QList<UpdatesModel::Update> system = UpdatesModel::parseSoftwareUpdate(text);
    (void)UpdatesModel::statusFor(system);

    const QList<Homebrew::Package> formulae =
        Homebrew::parseList(text, Homebrew::Package::Kind::Formula);
    QList<Homebrew::Package> installed =
        formulae + Homebrew::parseList(text, Homebrew::Package::Kind::Cask);
    Homebrew::sortByName(installed);
    (void)Homebrew::parseOutdated(bytes);
    (void)Homebrew::parseVersion(text);
    (void)BrewModel::parseSearch(text, Homebrew::Package::Kind::Formula, installed);
    (void)BrewModel::parseSearch(text, Homebrew::Package::Kind::Cask, {});
    return 0;
}
