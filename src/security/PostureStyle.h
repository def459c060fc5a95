#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How the security-level screens present a level: colours, taglines, descriptions, the
// summary's texts and the level ring's colour and spoken label.
class PostureStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PostureStyle(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE [[nodiscard]] static QString title(int level);
    Q_INVOKABLE [[nodiscard]] static QString symbol(int level);
    Q_INVOKABLE [[nodiscard]] static QColor tint(int level);
    Q_INVOKABLE [[nodiscard]] static QString tagline(int level);
    Q_INVOKABLE [[nodiscard]] static QString description(int level);
    // The header summary for the level the Mac is at.
    Q_INVOKABLE [[nodiscard]] static QString headline(int level);
    Q_INVOKABLE [[nodiscard]] static QString advice(int level);
    Q_INVOKABLE [[nodiscard]] static QString badge(int level); // empty: none
    // "Plus 2 extra protections already on."; empty at Safest and above or without extras.
    Q_INVOKABLE [[nodiscard]] static QString extraLine(int level, int extraOn);
    // When settings could not be read: how many could ("12 of 30 settings could be read
    // here; the rest show as not checked."); empty when all could.
    Q_INVOKABLE [[nodiscard]] static QString coverageLine(int readable, int total);
    // The summary when no basic setting could be read: the level is then unknown, not
    // Baseline.
    Q_INVOKABLE [[nodiscard]] static QString uncheckedHeadline();
    Q_INVOKABLE [[nodiscard]] static QString uncheckedAdvice();

    // The ring: coloured by the score up to Safer, by the level's own colour above.
    Q_INVOKABLE [[nodiscard]] static QColor ringColor(int score, int level);
    Q_INVOKABLE [[nodiscard]] static bool ringGlows(int level);
    // The ring's filled share in percent: the score when every recommended protection could
    // be read; otherwise only the share known to be on, since an unread one proves nothing
    // (three of three readable ones on is not a full ring out of twenty).
    Q_INVOKABLE [[nodiscard]] static int ringShare(int score, int good, int readable, int total);
    // Whether enough could be read for the ring to take a verdict's colour: at least half
    // of the recommended protections. Otherwise it is grey.
    Q_INVOKABLE [[nodiscard]] static bool ringMeasured(int readable, int total);
    Q_INVOKABLE [[nodiscard]] static QString ringCount(int level, int good, int total);
    Q_INVOKABLE [[nodiscard]] static QString ringLabel(int level, int good, int total);
};
