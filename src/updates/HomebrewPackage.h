#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One Homebrew package: a formula (command-line package) or a cask (application).
struct HomebrewPackage
{
    Q_GADGET
    QML_VALUE_TYPE(homebrewPackage)

    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(bool isCask READ isCask)
    Q_PROPERTY(QString installedVersion READ installedText)
    Q_PROPERTY(QString latestVersion READ latestText)

public:
    enum class Kind { Formula, Cask };
    Q_ENUM(Kind)

    QString name;
    Kind kind = Kind::Formula;
    std::optional<QString> installedVersion;
    std::optional<QString> latestVersion;
    std::optional<QString> desc;

    // "formula:wget", "cask:firefox".
    [[nodiscard]] QString id() const { return toRaw(kind) + u':' + name; }
    [[nodiscard]] bool isCask() const { return kind == Kind::Cask; }
    [[nodiscard]] QString installedText() const { return installedVersion.value_or(QString()); }
    [[nodiscard]] QString latestText() const { return latestVersion.value_or(QString()); }

    // "formula" and "cask".
    [[nodiscard]] static QString toRaw(Kind kind);
    [[nodiscard]] static std::optional<Kind> kindFromRaw(const QString &raw);

    friend bool operator==(const HomebrewPackage &, const HomebrewPackage &) = default;
};

size_t qHash(const HomebrewPackage &package, size_t seed = 0) noexcept;
