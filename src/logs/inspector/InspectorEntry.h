#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One item of a folder listing, as the listing found it: a link to a folder counts as a
// folder; size and date are the item's own (a link is not followed for them).
struct InspectorEntry
{
    Q_GADGET
    QML_VALUE_TYPE(inspectorEntry)

    Q_PROPERTY(QString path MEMBER path)
    // The item's local file address, for showing it in the file manager.
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(bool isDir MEMBER isDir)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(bool hasModified READ hasModified)
    Q_PROPERTY(QString detail READ detail)
    Q_PROPERTY(QString icon READ icon)

public:
    // Names the item exactly: the listing leaves out names that are not text.
    QString path;
    bool isDir = false;
    qint64 bytes = 0;
    std::optional<QDateTime> modified;

    [[nodiscard]] QString id() const { return path; }
    [[nodiscard]] QUrl url() const { return QUrl::fromLocalFile(path); }
    // The last path component.
    [[nodiscard]] QString name() const;
    // The lower-cased extension: what follows the last dot of the name, empty for a name
    // without one or whose only dot leads it (".bashrc").
    [[nodiscard]] QString extension() const;
    [[nodiscard]] bool hasModified() const { return modified.has_value(); }
    // A file row's second line: size, separator, how long ago it changed.
    [[nodiscard]] QString detail() const;
    // The symbol of a file row by its extension.
    [[nodiscard]] QString icon() const;

    friend bool operator==(const InspectorEntry &, const InspectorEntry &) = default;
};

size_t qHash(const InspectorEntry &entry, size_t seed = 0) noexcept;
