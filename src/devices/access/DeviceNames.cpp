#include "DeviceNames.h"

#include <QChar>
#include <QLatin1StringView>

#include <array>
#include <utility>

namespace DeviceNames {

namespace {

using Row = std::pair<QLatin1StringView, QLatin1StringView>;

// Tried in order; the first fragment that occurs wins.
constexpr std::array<Row, 24> kAppNames = {{
    {QLatin1StringView("com.toyopagroup.picaboo"), QLatin1StringView("Snapchat")},
    {QLatin1StringView("com.atebits.Tweetie2"), QLatin1StringView("X (Twitter)")},
    {QLatin1StringView("com.reddit.Reddit"), QLatin1StringView("Reddit")},
    {QLatin1StringView("com.facebook.Facebook"), QLatin1StringView("Facebook")},
    {QLatin1StringView("com.burbn.instagram"), QLatin1StringView("Instagram")},
    {QLatin1StringView("com.facebook.Messenger"), QLatin1StringView("Messenger")},
    {QLatin1StringView("com.zhiliaoapp.musically"), QLatin1StringView("TikTok")},
    {QLatin1StringView("net.whatsapp.WhatsApp"), QLatin1StringView("WhatsApp")},
    {QLatin1StringView("ph.telegra.Telegraph"), QLatin1StringView("Telegram")},
    {QLatin1StringView("org.whispersystems.signal"), QLatin1StringView("Signal")},
    {QLatin1StringView("com.google.Gmail"), QLatin1StringView("Gmail")},
    {QLatin1StringView("com.google.ios.youtube"), QLatin1StringView("YouTube")},
    {QLatin1StringView("com.spotify.client"), QLatin1StringView("Spotify")},
    {QLatin1StringView("com.hammerandchisel.discord"), QLatin1StringView("Discord")},
    {QLatin1StringView("com.tinyspeck.chatlyio"), QLatin1StringView("Slack")},
    {QLatin1StringView("com.linkedin.LinkedIn"), QLatin1StringView("LinkedIn")},
    {QLatin1StringView("pinterest"), QLatin1StringView("Pinterest")},
    {QLatin1StringView("com.google.Maps"), QLatin1StringView("Google Maps")},
    {QLatin1StringView("com.netflix.Netflix"), QLatin1StringView("Netflix")},
    {QLatin1StringView("com.amazon.Amazon"), QLatin1StringView("Amazon")},
    {QLatin1StringView("com.tencent.xin"), QLatin1StringView("WeChat")},
    {QLatin1StringView("com.google.Photos"), QLatin1StringView("Google Photos")},
    {QLatin1StringView("com.microsoft.Office.Outlook"), QLatin1StringView("Outlook")},
    {QLatin1StringView("com.apple.mobilesafari"), QLatin1StringView("Safari")},
}};

// Exact, case-sensitive prefixes, longest forms first so "AppDomainGroup-group." wins over
// "AppDomainGroup-".
constexpr std::array<QLatin1StringView, 6> kContainerPrefixes = {
    QLatin1StringView("AppDomainGroup-group."), QLatin1StringView("AppDomainPlugin-"),
    QLatin1StringView("AppDomainGroup-"),       QLatin1StringView("AppDomain-"),
    QLatin1StringView("SysContainerDomain-"),   QLatin1StringView("SysSharedContainerDomain-"),
};

constexpr std::array<Row, 23> kMarketingNames = {{
    {QLatin1StringView("iPhone14,7"), QLatin1StringView("iPhone 13")},
    {QLatin1StringView("iPhone14,8"), QLatin1StringView("iPhone 13 Plus")},
    {QLatin1StringView("iPhone14,2"), QLatin1StringView("iPhone 13 Pro")},
    {QLatin1StringView("iPhone14,3"), QLatin1StringView("iPhone 13 Pro Max")},
    {QLatin1StringView("iPhone15,2"), QLatin1StringView("iPhone 14 Pro")},
    {QLatin1StringView("iPhone15,3"), QLatin1StringView("iPhone 14 Pro Max")},
    {QLatin1StringView("iPhone14,4"), QLatin1StringView("iPhone 13 mini")},
    {QLatin1StringView("iPhone14,5"), QLatin1StringView("iPhone 14")},
    {QLatin1StringView("iPhone14,6"), QLatin1StringView("iPhone SE (3rd gen)")},
    {QLatin1StringView("iPhone15,4"), QLatin1StringView("iPhone 15")},
    {QLatin1StringView("iPhone15,5"), QLatin1StringView("iPhone 15 Plus")},
    {QLatin1StringView("iPhone16,1"), QLatin1StringView("iPhone 15 Pro")},
    {QLatin1StringView("iPhone16,2"), QLatin1StringView("iPhone 15 Pro Max")},
    {QLatin1StringView("iPhone17,1"), QLatin1StringView("iPhone 16 Pro")},
    {QLatin1StringView("iPhone17,2"), QLatin1StringView("iPhone 16 Pro Max")},
    {QLatin1StringView("iPhone17,3"), QLatin1StringView("iPhone 16")},
    {QLatin1StringView("iPhone17,4"), QLatin1StringView("iPhone 16 Plus")},
    {QLatin1StringView("iPad13,1"), QLatin1StringView("iPad Air (4th gen)")},
    {QLatin1StringView("iPad13,16"), QLatin1StringView("iPad Air (5th gen)")},
    {QLatin1StringView("iPad14,3"), QLatin1StringView("iPad Pro 11 (M2)")},
    {QLatin1StringView("iPad14,5"), QLatin1StringView("iPad Pro 12.9 (M2)")},
    {QLatin1StringView("AppleTV11,1"), QLatin1StringView("Apple TV 4K (3rd gen)")},
    {QLatin1StringView("AppleTV6,2"), QLatin1StringView("Apple TV 4K")},
}};

const Row *knownApp(const QString &domain)
{
    for (const Row &row : kAppNames) {
        if (domain.contains(row.first, Qt::CaseInsensitive))
            return &row;
    }
    return nullptr;
}

bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString domainDisplayName(const QString &domain)
{
    if (const Row *row = knownApp(domain))
        return row->second;
    return containerStripped(domain);
}

QString containerStripped(const QString &domain)
{
    for (const QLatin1StringView prefix : kContainerPrefixes) {
        if (domain.startsWith(prefix))
            return domain.mid(prefix.size());
    }
    return domain;
}

bool isKnownAppDomain(const QString &domain)
{
    return knownApp(domain) != nullptr;
}

QString marketingName(const QString &productType)
{
    for (const Row &row : kMarketingNames) {
        if (productType == row.first)
            return row.second;
    }
    return productType;
}

QString sanitizedCharacter(char32_t scalar)
{
    if (isAlphanumeric(scalar))
        return QString::fromUcs4(&scalar, 1);
    return QStringLiteral("-");
}

QString folderSafeName(const QString &name)
{
    QString mapped;
    mapped.reserve(name.size());
    for (const char32_t scalar : name.toUcs4())
        mapped += sanitizedCharacter(scalar);
    mapped.replace(QLatin1StringView("--"), QLatin1StringView("-"));
    // Whole scalars only, up to the byte budget their UTF-8 takes.
    qsizetype bytes = 0;
    qsizetype kept = 0;
    for (const char32_t scalar : mapped.toUcs4()) {
        const qsizetype width = scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
        if (bytes + width > kFolderSafeNameBytes)
            break;
        bytes += width;
        kept += scalar < 0x10000 ? 1 : 2;
    }
    return mapped.left(kept);
}

QString archiveStamp(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
}

} // namespace DeviceNames
