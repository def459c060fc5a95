#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One known personal-data file of a backup. Identity: id, also the key of the model's
// artifact states.
struct DeviceModelArtifact
{
    Q_GADGET
    QML_VALUE_TYPE(artifact)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(int importance MEMBER importance)
    Q_PROPERTY(QString domain MEMBER domain)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(Kind kind MEMBER kind)

public:
    // How the file is opened. Raw values are the case names.
    enum class Kind { Sqlite, Plist, Audio };
    Q_ENUM(Kind)

    QString id;
    QString name;
    QString detail;
    int importance = 0; // 0 most important
    QString domain;
    QString path;
    Kind kind = Kind::Sqlite;

    [[nodiscard]] static QString toRaw(Kind kind);
    // Exact, case-sensitive; none for any other text.
    [[nodiscard]] static std::optional<Kind> kindFromRaw(const QString &raw);

    friend bool operator==(const DeviceModelArtifact &, const DeviceModelArtifact &) = default;
};

inline size_t qHash(const DeviceModelArtifact &a, size_t seed = 0) noexcept
{
    return qHashMulti(seed, a.id, a.name, a.detail, a.importance, a.domain, a.path,
                      static_cast<int>(a.kind));
}
