#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// How serious a log finding is, with what the cards draw for it. Ordered: info < low <
// medium < high.
class LogSeverity : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Level { High, Medium, Low, Info };
    Q_ENUM(Level)

    explicit LogSeverity(QObject *parent = nullptr) : QObject(parent) {}

    // "high", "medium", "low", "info".
    [[nodiscard]] static QString toRaw(Level level);
    [[nodiscard]] static std::optional<Level> fromRaw(const QString &raw);
    // Every level in declaration order, high first.
    [[nodiscard]] static QList<Level> allCases();
    [[nodiscard]] static int order(Level level);
    [[nodiscard]] static bool less(Level a, Level b) { return order(a) < order(b); }

    // For QML, by raw value.
    Q_INVOKABLE [[nodiscard]] static QString label(const QString &raw);
    Q_INVOKABLE [[nodiscard]] static QColor color(const QString &raw);
    Q_INVOKABLE [[nodiscard]] static QString symbol(const QString &raw);
};
