#pragma once

#include "HomebrewPackage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where Homebrew lives, what it has installed and what is out of date, its version, and the
// command lines that install, remove and update one package. No state: every call looks
// again. The queries block while brew runs.
namespace Homebrew {

using Package = HomebrewPackage;

// Put before every brew command line, so brew neither updates itself nor prints hints nor
// waits for input.
inline constexpr char16_t kCommandPrefix[] =
    u"HOMEBREW_NO_AUTO_UPDATE=1 HOMEBREW_NO_ENV_HINTS=1 NONINTERACTIVE=1 ";

// Whether Homebrew's casks (apps) install, update and uninstall here: on macOS only. Elsewhere
// Homebrew manages command-line packages (formulae) alone and refuses every cask command, so
// none is offered or run.
[[nodiscard]] constexpr bool casksRunHere()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

// HOMEBREW_PREFIX when set and not empty, then "/opt/homebrew", then "/usr/local".
[[nodiscard]] QStringList prefixes();
// The first prefix that holds bin/brew (the prefix, not the executable); none without one.
[[nodiscard]] std::optional<QString> brewPath();
// The prefix, the quoted executable below it and a blank, ready for the arguments.
[[nodiscard]] QString commandHead(const QString &prefix);

[[nodiscard]] QList<Package> installedPackages();
[[nodiscard]] QList<Package> outdatedPackages();
[[nodiscard]] std::optional<QString> version();

// The parsers of the three queries' output.
[[nodiscard]] QList<Package> parseList(const QString &output, Package::Kind kind);
// Formulae and casks together, by name ignoring case; a formula stays before a cask of the
// same name.
void sortByName(QList<Package> &packages);
[[nodiscard]] QList<Package> parseOutdated(const QByteArray &json);
[[nodiscard]] std::optional<QString> parseVersion(const QString &output);

// "<prefix> '<brew>' <verb>[--cask ]'<name>'"; none without Homebrew. verb ends in a blank.
[[nodiscard]] std::optional<QString> command(const Package &package, const QString &verb);
[[nodiscard]] std::optional<QString> command(const QString &prefix, const Package &package,
                                             const QString &verb);
[[nodiscard]] std::optional<QString> installCommand(const Package &package);
[[nodiscard]] std::optional<QString> uninstallCommand(const Package &package);
[[nodiscard]] std::optional<QString> upgradeCommand(const Package &package);

} // namespace Homebrew
