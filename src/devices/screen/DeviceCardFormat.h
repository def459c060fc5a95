#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the device card and the backup progress panel show, worked out from a device's record
// and the backup run's figures; pure, so the screen only arranges it.
class DeviceCardFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DeviceCardFormat(QObject *parent = nullptr) : QObject(parent) {}

    // The name a device gives itself, as one label shows it: cut to a label's length, line
    // breaks and direction controls marked (visibleText).
    Q_INVOKABLE [[nodiscard]] static QString shownName(const QString &name);
    // "ipad", "appletv" or "iphone" from the device class, ignoring case.
    Q_INVOKABLE [[nodiscard]] static QString deviceSymbol(const QString &deviceClass);
    // The battery symbol for a level; empty when the level is unknown (negative).
    Q_INVOKABLE [[nodiscard]] static QString batterySymbol(int percent);
    // "<marketing name> · iOS <version>", then " (<build>)" when there is a build; a value
    // not read is left out with its separator (empty when none was read).
    Q_INVOKABLE [[nodiscard]] static QString subtitle(const QString &marketingName,
                                                      const QString &version, const QString &build);
    // "Serial …" and "Wi-Fi …" when known, then always "UDID " and the first 8 characters.
    Q_INVOKABLE [[nodiscard]] static QStringList chips(const QString &serial,
                                                       const QString &wifiMac, const QString &udid);
    // "<used> used of <total>  ·  <free> free"; with the free space not read, "<total> in all
    //  ·  free space not read": no used or free figure is made up.
    Q_INVOKABLE [[nodiscard]] static QString storageLine(qint64 used, qint64 total,
                                                         bool freeSpaceRead = true);
    // The used share of the storage bar, from 0 to 1 (0 when the total is unknown).
    Q_INVOKABLE [[nodiscard]] static double usedFraction(qint64 used, qint64 total);
    // The percentage shown: "…" before the tool has reported one (-1), else "<n>%".
    Q_INVOKABLE [[nodiscard]] static QString percentText(int wholePercent);
    // "312.4 MB of 1.2 GB" when the detail holds "(done/total)" (the first "(" before the
    // first ")", a "/" between them); empty otherwise, and the detail is shown as it is.
    Q_INVOKABLE [[nodiscard]] static QString transferText(const QString &detail);
};
