#include "OnboardingSteps.h"

OnboardingSteps::Page OnboardingSteps::pageFor(int step)
{
    switch (step) {
    case 0:
        return Page::Welcome;
    case 1:
        return Page::Tour;
    case 2:
        return Page::FullDiskAccess;
    case 3:
        return Page::Automation;
    default:
        return Page::Closing;
    }
}

QString OnboardingSteps::nextTitleFor(int step)
{
    if (step == 0)
        return QStringLiteral("Get Started");
    if (step == lastStep)
        return QStringLiteral("Start using Korvane");
    return QStringLiteral("Continue");
}

QString OnboardingSteps::nextSymbolFor(int step)
{
    return step == lastStep ? QStringLiteral("sparkles") : QStringLiteral("chevron.right");
}
