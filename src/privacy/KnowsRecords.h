#pragma once

#include <QObject>
#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The records of the data trail. A missing date is an invalid QDateTime (hasDate false).

// One downloaded file: when, which app saved it, where it came from.
struct KnowsDownload
{
    Q_GADGET
    QML_VALUE_TYPE(knowsDownload)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(bool hasDate READ hasDate)
    Q_PROPERTY(QString app MEMBER app)
    Q_PROPERTY(QString from MEMBER from)

public:
    QString id;
    QDateTime date;
    QString app;
    QString from;

    [[nodiscard]] bool hasDate() const { return date.isValid(); }
    friend bool operator==(const KnowsDownload &, const KnowsDownload &) = default;
};

// One visited page.
struct KnowsVisit
{
    Q_GADGET
    QML_VALUE_TYPE(knowsVisit)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString browser MEMBER browser)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(bool hasDate READ hasDate)

public:
    QString id;
    QString browser; // "Safari" or "Chrome"
    QString title;   // always empty for Safari
    QString url;
    QDateTime date;

    [[nodiscard]] bool hasDate() const { return date.isValid(); }
    friend bool operator==(const KnowsVisit &, const KnowsVisit &) = default;
};

// One app's total use time.
struct KnowsAppUsage
{
    Q_GADGET
    QML_VALUE_TYPE(knowsAppUsage)

    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString app MEMBER app)
    Q_PROPERTY(double seconds MEMBER seconds)

public:
    QString app; // the bundle identifier as stored
    double seconds = 0;

    [[nodiscard]] QString id() const { return app; }
    friend bool operator==(const KnowsAppUsage &, const KnowsAppUsage &) = default;
};

// One labelled piece of Spotlight metadata.
struct KnowsField
{
    Q_GADGET
    QML_VALUE_TYPE(knowsField)

    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString key;
    QString value;

    friend bool operator==(const KnowsField &, const KnowsField &) = default;
};
