#include "PrivacyScanner.h"

#include "Files.h"
#include "HomeFolder.h"
#include "Shell.h"
#include "SystemRoot.h"
#include "SystemWords.h"

#include <QFileInfo>

namespace PrivacyScanner {

namespace {

using Risk = ScanItem::Risk;

Source source(const QString &title, const QString &path, const QString &group,
              const QString &collects, Risk risk, bool admin = false, bool viewOnly = false)
{
    return {title, path, group, collects, risk, admin, viewOnly};
}

} // namespace

Roots Roots::current()
{
    return {homeFolder(), systemRoot()};
}

QList<Source> sources(const Roots &roots)
{
    const QString home = roots.home;
    const QString system = roots.system;
    return {
        source(
            QStringLiteral("Significant Locations & routine learning"),
            home + QStringLiteral("/Library/Caches/com.apple.routined"), QStringLiteral("Location"),
            onThisSystem(
                QStringLiteral("A history of the places you visit often and when. Your Mac uses "
                               "it for predictions. Clearing this resets Significant Locations."),
                QStringLiteral("A history of the places you visit often and when, used for "
                               "predictions. Clearing this resets Significant Locations.")),
            Risk::Caution),
        source(QStringLiteral("Location client list"),
               system + QStringLiteral("/private/var/db/locationd/clients.plist"),
               QStringLiteral("Location"),
               QStringLiteral("Which apps and system services have requested your location."),
               Risk::Caution, true, true),
        source(QStringLiteral("Apple advertising attribution"),
               home + QStringLiteral("/Library/Caches/com.apple.ap.adprivacyd"),
               QStringLiteral("Advertising"),
               QStringLiteral("Ad attribution and measurement data used by Apple's ad system."),
               Risk::Safe),
        source(QStringLiteral("Ad personalization settings"),
               home + QStringLiteral("/Library/Preferences/com.apple.AdLib.plist"),
               QStringLiteral("Advertising"),
               QStringLiteral("Your Apple advertising identifier and personalization preference."),
               Risk::Caution, false, true),
        source(QStringLiteral("Diagnostic & crash reports"),
               home + QStringLiteral("/Library/Logs/DiagnosticReports"),
               QStringLiteral("Analytics & diagnostics"),
               QStringLiteral(
                   "Crash and energy reports naming the apps you run and when they failed."),
               Risk::Safe),
        source(QStringLiteral("System diagnostic reports"),
               system + QStringLiteral("/Library/Logs/DiagnosticReports"),
               QStringLiteral("Analytics & diagnostics"),
               QStringLiteral("System-wide crash reports."), Risk::Caution, true),
        source(QStringLiteral("Queued analytics for Apple"),
               system + QStringLiteral("/var/db/analyticsd"),
               QStringLiteral("Analytics & diagnostics"),
               QStringLiteral("Aggregated usage analytics staged for submission to Apple."),
               Risk::Caution, true),
        source(QStringLiteral("Device activity database (knowledgeC)"),
               home + QStringLiteral("/Library/Application Support/Knowledge/knowledgeC.db"),
               QStringLiteral("Behavioral activity"),
               QStringLiteral("Fine-grained record of app usage, notifications, device pickups "
                              "and more."),
               Risk::Caution, false, true),
        source(QStringLiteral("Biome / CoreDuet event streams"),
               home + QStringLiteral("/Library/Application Support/com.apple.biome"),
               QStringLiteral("Behavioral activity"),
               QStringLiteral("Streams of your on-device behavior used for Siri suggestions and "
                              "prediction."),
               Risk::Caution),
        source(QStringLiteral("Siri & Spotlight personalization"),
               home + QStringLiteral("/Library/Application Support/com.apple.spotlight"),
               QStringLiteral("Behavioral activity"),
               QStringLiteral("Learned Spotlight and Siri suggestions based on your activity."),
               Risk::Safe),
        source(QStringLiteral("Recent items lists"),
               home + QStringLiteral("/Library/Application Support/com.apple.sharedfilelist"),
               QStringLiteral("Recent activity"),
               QStringLiteral("Recently opened files and apps, connected servers, and AirDrop "
                              "history."),
               Risk::Caution),
        source(QStringLiteral("Saved application state"),
               home + QStringLiteral("/Library/Saved Application State"),
               QStringLiteral("Recent activity"),
               QStringLiteral("Snapshots of what was open in each app, including window contents."),
               Risk::Safe),
        source(QStringLiteral("QuickLook thumbnail cache"),
               home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache"),
               QStringLiteral("Recent activity"),
               QStringLiteral("Thumbnails of files you have previewed, including deleted ones."),
               Risk::Safe),
    };
}

QList<Source> siriAISources(const Roots &roots)
{
    const QString home = roots.home;
    return {
        source(QStringLiteral("Siri learned data"), home + QStringLiteral("/Library/Assistant"),
               QStringLiteral("Siri"),
               QStringLiteral("What Siri has learned about you: names, vocabulary and "
                              "preferences. Clearing this makes Siri forget its personalization."),
               Risk::Caution),
        source(QStringLiteral("Siri assistant data"),
               home + QStringLiteral("/Library/Application Support/com.apple.assistant"),
               QStringLiteral("Siri"),
               QStringLiteral("Siri's on-device working data and settings."), Risk::Caution),
        source(QStringLiteral("Siri analytics"),
               home + QStringLiteral("/Library/Assistant/SiriAnalytics.db"), QStringLiteral("Siri"),
               QStringLiteral("A log of your Siri requests and how they were handled."),
               Risk::Safe),
        source(QStringLiteral("Dictation & speech cache"),
               home + QStringLiteral("/Library/Caches/com.apple.assistant.assistantd"),
               QStringLiteral("Dictation"), QStringLiteral("Cached data from Siri and dictation."),
               Risk::Safe),
        source(QStringLiteral("Speech recognition cache"),
               home + QStringLiteral("/Library/Caches/com.apple.SpeechRecognitionCore"),
               QStringLiteral("Dictation"), QStringLiteral("On-device speech-to-text model cache."),
               Risk::Safe),
        source(QStringLiteral("Proactive suggestions"),
               home + QStringLiteral("/Library/Suggestions"), QStringLiteral("Suggestions"),
               QStringLiteral("Siri Suggestions built from your mail, contacts and activity."),
               Risk::Safe),
        source(QStringLiteral("Suggestions support data"),
               home + QStringLiteral("/Library/Application Support/com.apple.suggestions"),
               QStringLiteral("Suggestions"),
               QStringLiteral("Support data behind Siri and Spotlight suggestions."), Risk::Safe),
        source(QStringLiteral("Apple Intelligence caches"),
               home + QStringLiteral("/Library/Caches/com.apple.generativeexperiencesd"),
               QStringLiteral("Apple Intelligence"),
               QStringLiteral("On-device caches for Apple Intelligence features."), Risk::Safe),
        source(QStringLiteral("Writing Tools cache"),
               home + QStringLiteral("/Library/Caches/com.apple.intelligenceplatformd"),
               QStringLiteral("Apple Intelligence"),
               QStringLiteral("Cached data for Apple Intelligence writing and summarization."),
               Risk::Safe),
    };
}

ScanItem item(const Source &source, qint64 bytes)
{
    static const QString separator = QStringLiteral("  ·  ");
    ScanItem row;
    row.id = source.path;
    row.title = source.title;
    row.subtitle = source.collects + separator + prettyPath(source.path);
    if (source.admin)
        row.subtitle += separator + QStringLiteral("admin");
    if (source.informationalOnly)
        row.subtitle += separator + QStringLiteral("view only");
    row.path = source.path;
    row.bytes = bytes;
    row.group = source.group;
    if (source.informationalOnly) {
        row.action = ScanItem::Action::None;
    } else if (source.admin) {
        row.action = ScanItem::Action::Admin;
        row.command = removeTreeCommand(source.path);
    } else {
        row.action = ScanItem::Action::Trash;
    }
    row.risk = source.risk;
    return row;
}

QString siriAIUnavailable(const QList<Source> &sources)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(sources);
    return {};
#else
    // Only where something of theirs was put (a copied home folder) is there anything to list.
    for (const Source &source : sources) {
        if (QFileInfo::exists(source.path))
            return {};
    }
    return QStringLiteral("Siri, dictation and Apple Intelligence are not part of this system, "
                          "so there is nothing of theirs to list.");
#endif
}

QList<ScanItem> items(const QList<Source> &sources)
{
    QList<ScanItem> rows;
    for (const Source &source : sources) {
        const QFileInfo info(source.path);
        if (!info.exists())
            continue;
        rows.append(item(source, diskUsageBytes(source.path)));
    }
    return rows;
}

} // namespace PrivacyScanner
