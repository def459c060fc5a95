#include "PostureStyle.h"

#include "PostureLevel.h"
#include "SystemWords.h"

#include "Counted.h"

#include <algorithm>

namespace {

const QColor kMint(0x63, 0xe6, 0xe2);
const QColor kGreen(0x30, 0xd1, 0x58);
const QColor kOrange(0xff, 0x9f, 0x0a);
const QColor kRed(0xff, 0x45, 0x3a);

PostureLevel levelOf(int raw)
{
    return postureLevelFromRaw(raw).value_or(PostureLevel::Baseline);
}

} // namespace

QString PostureStyle::title(int level)
{
    return postureLevelTitle(levelOf(level));
}

QString PostureStyle::symbol(int level)
{
    return postureLevelSymbol(levelOf(level));
}

QColor PostureStyle::tint(int level)
{
    switch (levelOf(level)) {
    case PostureLevel::Baseline:
        return QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f);
    case PostureLevel::Safe:
        return kMint;
    case PostureLevel::Safer:
        return kGreen;
    case PostureLevel::Safest:
        return QColor::fromRgbF(0.36f, 0.8f, 1.0f);
    case PostureLevel::Extreme:
        break;
    }
    return QColor::fromRgbF(0.7f, 0.52f, 1.0f);
}

QString PostureStyle::tagline(int level)
{
    switch (levelOf(level)) {
    case PostureLevel::Baseline:
        return QStringLiteral("No changes");
    case PostureLevel::Safe:
        return QStringLiteral("A good start");
    case PostureLevel::Safer:
        return QStringLiteral("Recommended for almost everyone");
    case PostureLevel::Safest:
        return QStringLiteral("Only if you have a reason");
    case PostureLevel::Extreme:
        break;
    }
    return QStringLiteral("Rarely needed");
}

QString PostureStyle::description(int level)
{
    switch (levelOf(level)) {
    case PostureLevel::Baseline:
        return QStringLiteral("No changes. Korvane will still tell you what it finds.");
    case PostureLevel::Safe:
        return onThisSystem(
            QStringLiteral("Disk encryption, the firewall, automatic security updates and a proper "
                           "screen lock. Nothing here breaks anything, and most Macs are already "
                           "halfway there."),
            QStringLiteral("Disk encryption, the firewall, automatic security updates and a proper "
                           "screen lock. Nothing here breaks anything, and most computers are "
                           "already halfway there."));
    case PostureLevel::Safer:
        return onThisSystem(
            QStringLiteral("Turns off sharing and remote access you probably forgot was on, stops "
                           "your Mac answering strangers on public Wi-Fi, and clears the trail of "
                           "what you have been doing."),
            QStringLiteral("Turns off sharing and remote access you probably forgot was on, stops "
                           "your computer answering strangers on public Wi-Fi, and clears the "
                           "trail of what you have been doing."));
    case PostureLevel::Safest:
        return QStringLiteral(
            "Blocks all incoming connections, turns on Lockdown Mode, and adds an outbound "
            "firewall so apps cannot phone home without asking. Some websites and attachments "
            "will stop working.");
    case PostureLevel::Extreme:
        break;
    }
    return QStringLiteral(
        "Everything above, plus end-to-end encrypted iCloud, no Siri, no third party system "
        "extensions, and automatic logout. Treat this as a deliberate trade of convenience for "
        "safety.");
}

QString PostureStyle::headline(int level)
{
    switch (levelOf(level)) {
    case PostureLevel::Baseline:
        return onThisSystem(QStringLiteral("Your Mac is as it came"),
                            QStringLiteral("Your computer is as it came"));
    case PostureLevel::Safe:
        return QStringLiteral("Covered on the basics");
    case PostureLevel::Safer:
        return QStringLiteral("You are well protected");
    case PostureLevel::Safest:
    case PostureLevel::Extreme:
        break;
    }
    return QStringLiteral("Beyond what most people need");
}

QString PostureStyle::advice(int level)
{
    switch (levelOf(level)) {
    case PostureLevel::Baseline:
        return QStringLiteral("Nothing is wrong yet, but nothing is turned on either.");
    case PostureLevel::Safe:
        return QStringLiteral("A few more and you are where most people should be.");
    case PostureLevel::Safer:
        return QStringLiteral("This is the right place for almost everyone. You can stop here.");
    case PostureLevel::Safest:
    case PostureLevel::Extreme:
        break;
    }
    return QStringLiteral("You have gone further than we recommend. That is fine if you meant to.");
}

QString PostureStyle::badge(int level)
{
    const PostureLevel l = levelOf(level);
    if (l == PostureLevel::Safer)
        return QStringLiteral("recommended");
    if (l >= PostureLevel::Safest)
        return QStringLiteral("beyond recommended");
    return {};
}

QString PostureStyle::extraLine(int level, int extraOn)
{
    if (extraOn <= 0 || levelOf(level) >= PostureLevel::Safest)
        return {};
    return QStringLiteral("Plus %1 extra protection%2 already on.")
        .arg(extraOn)
        .arg(extraOn == 1 ? QString() : QStringLiteral("s"));
}

QString PostureStyle::coverageLine(int readable, int total)
{
    if (total <= 0 || readable >= total)
        return {};
    if (readable <= 0)
        return QStringLiteral("None of the %1 could be read here.")
            .arg(counted(total, QStringLiteral("setting")));
    return QStringLiteral("%1 of %2 could be read here; the rest show as not checked.")
        .arg(readable)
        .arg(counted(total, QStringLiteral("setting")));
}

QString PostureStyle::uncheckedHeadline()
{
    return QStringLiteral("Not checked");
}

QString PostureStyle::uncheckedAdvice()
{
    return QStringLiteral("None of the basic settings could be read on this system, so how "
                          "well it is protected is unknown.");
}

QColor PostureStyle::ringColor(int score, int level)
{
    const PostureLevel l = levelOf(level);
    if (l >= PostureLevel::Safest)
        return tint(level);
    if (score == 100)
        return kGreen;
    if (score >= 70 && score <= 99)
        return kMint;
    if (score >= 40 && score <= 69)
        return kOrange;
    return kRed;
}

bool PostureStyle::ringGlows(int level)
{
    return levelOf(level) >= PostureLevel::Safest;
}

int PostureStyle::ringShare(int score, int good, int readable, int total)
{
    if (readable >= total || total < 1)
        return score;
    return std::clamp(good, 0, total) * 100 / total;
}

bool PostureStyle::ringMeasured(int readable, int total)
{
    return total < 1 || 2 * readable >= total;
}

QString PostureStyle::ringCount(int level, int good, int total)
{
    if (ringGlows(level))
        return QString::number(good) + u'+';
    return QString::number(good) + u'/' + QString::number(total);
}

QString PostureStyle::ringLabel(int level, int good, int total)
{
    if (ringGlows(level))
        return postureLevelTitle(levelOf(level)) + QStringLiteral(", beyond the recommended level");
    return QString::number(good) + QStringLiteral(" of ") + QString::number(total) +
           QStringLiteral(" recommended protections on");
}
