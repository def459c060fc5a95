#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The onboarding flow's step rules: which page a step shows and what the navigation bar
// offers on it.
class OnboardingSteps : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int lastStep READ lastStepValue CONSTANT)

public:
    enum class Page { Welcome, Tour, FullDiskAccess, Automation, Closing };
    Q_ENUM(Page)

    static constexpr int lastStep = 4;

    explicit OnboardingSteps(QObject *parent = nullptr) : QObject(parent) {}

    // Any step outside 0 to 3 shows the closing page.
    [[nodiscard]] static Page pageFor(int step);
    [[nodiscard]] static QString nextTitleFor(int step);
    [[nodiscard]] static QString nextSymbolFor(int step);
    [[nodiscard]] static bool canGoBack(int step) { return step != 0; }
    // Next on the last step ends the flow instead of advancing.
    [[nodiscard]] static bool nextFinishes(int step) { return step == lastStep; }

    [[nodiscard]] int lastStepValue() const { return lastStep; }
    Q_INVOKABLE [[nodiscard]] OnboardingSteps::Page page(int step) const { return pageFor(step); }
    Q_INVOKABLE [[nodiscard]] QString nextTitle(int step) const { return nextTitleFor(step); }
    Q_INVOKABLE [[nodiscard]] QString nextSymbol(int step) const { return nextSymbolFor(step); }
    Q_INVOKABLE [[nodiscard]] bool backEnabled(int step) const { return canGoBack(step); }
    Q_INVOKABLE [[nodiscard]] bool finishes(int step) const { return nextFinishes(step); }
};
