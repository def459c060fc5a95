#include "Category.h"
#include "VocabularyTable.h"

#include <array>

namespace Categories {
namespace {

// A text as a Mac shows it, and as the other systems do, where there is no macOS to name.
constexpr const char *onThisSystem([[maybe_unused]] const char *onMac,
                                   [[maybe_unused]] const char *elsewhere)
{
#ifdef Q_OS_MACOS
    return onMac;
#else
    return elsewhere;
#endif
}

struct CategoryInfo
{
    const char *raw;
    const char *title;
    const char *symbol;
    const char *subtitle;
    float red, green, blue;
};

// In declaration order of the enum.
constexpr std::array<CategoryInfo, 9> kCategories = {{
    {"smartSweep", "Pulse", "sparkles", "A quick pulse-check that handles the everyday stuff.",
     0.55f, 0.5f, 1.f},
    {"reclaim", "Purge", "trash.circle.fill", "Clear out junk and caches to win back space.", 0.26f,
     0.8f, 0.52f},
    {"guardian", "Privacy & Security", "shield.lefthalf.filled",
     onThisSystem("Check your Mac for malware and privacy leaks.",
                  "Check your computer for malware and privacy leaks."),
     0.9f, 0.34f, 0.72f},
    {"boost", "Tune-Up", "bolt.fill",
     onThisSystem("Small fixes that keep your Mac feeling quick.",
                  "Small fixes that keep your computer feeling quick."),
     1.f, 0.55f, 0.22f},
    {"apps", "Apps & Updates", "square.grid.2x2.fill",
     "Uninstall apps cleanly and keep them up to date.", 0.32f, 0.56f, 1.f},
    {"tidy", "Files & Photos", "photo.on.rectangle",
     "Find the big files, copies and photos you can drop.", 0.18f, 0.76f, 0.68f},
    {"spaceMap", "Storage", "chart.pie.fill", "See what is using your space and dig in.", 0.6f,
     0.45f, 1.f},
    {"recover", "Data Recovery", "clock.arrow.circlepath",
     onThisSystem("Bring back files from your Mac, iPhone or Watch.",
                  "Bring back files from your computer, iPhone or Watch."),
     1.f, 0.42f, 0.6f},
    {"vault", "Secure Wipe", "lock.shield.fill", "Erase for good and hunt down every trace.", 1.f,
     0.46f, 0.3f},
}};

static_assert(kCategories.size() == std::size_t(Category::Vault) + 1);

const CategoryInfo &info(Category category)
{
    return kCategories[std::size_t(category)];
}

// A card carries its tool's one name, the one its tile, its page and its loading frame show.
Sub card(Module module, const char *blurb)
{
    return Sub{module, Modules::title(module), QString::fromUtf8(blurb)};
}

QList<QList<Sub>> makeCards()
{
    using M = Module;
    return {
        // smartSweep
        {card(M::System, "Sweep caches, logs and leftovers in one pass."),
         card(M::TuneUp, "Run quick fixes that free up memory and speed."),
         card(M::Running, "See what is open, close frozen apps and free their memory."),
         card(M::Protection, onThisSystem("Make sure your Mac's defenses are switched on.",
                           "Make sure your computer's defenses are switched on."))},
            // reclaim
            {card(M::System, "App and system caches, logs and crash reports."),
             card(M::DevCaches, "Build output and caches your tools rebuild for free."),
             card(M::DevTools, onThisSystem("Xcode, simulators and package-manager caches.",
                               "Package-manager and test-tool caches.")),
             card(M::Ai, "Model downloads and AI framework caches.")},
            // guardian
            {card(M::Malware, "Check files against a local malware database."),
             card(M::Privacy, onThisSystem("See what macOS and apps collect about you.",
                               "See what your system and apps collect about you.")),
             card(M::SiriAI, "See and clear Siri, dictation and Apple Intelligence data."),
             card(M::Protection, "Safe, Safer, Safest or Extreme Lockdown, in one move."),
             card(M::Knows, onThisSystem("The history your Mac keeps about what you do.",
                               "The history your computer keeps about what you do."))},
            // boost
            {card(M::TuneUp, onThisSystem("One-click fixes for common Mac slowdowns.",
                               "One-click fixes for common slowdowns.")),
             card(M::Services, "Login items and background helpers that auto-run."),
             card(M::Updates, onThisSystem("Catch app and macOS updates you are missing.",
                               "Catch app and package updates you are missing."))},
            // apps
            {card(M::Uninstaller, "Remove an app and everything it left behind."),
             card(M::Updates, "Keep your apps on their latest versions."),
             card(M::Orphans, "Files from apps you already deleted."),
             card(M::Lipo, onThisSystem("Drop the Intel half of apps on Apple silicon.",
                               "Apps that carry code for two kinds of processor.")),
             card(M::Homebrew, "Install, update and remove apps with Homebrew."),
             card(M::Receipts, onThisSystem("Old installer records macOS keeps around.",
                               "Old installer package records."))},
            // tidy
            {card(M::LargeFiles, "The biggest files sitting in your folders."),
             card(M::Duplicates, "Exact copies you can safely thin out."),
             card(M::Pictures, onThisSystem("Every image and clip on your Mac in one gallery.",
                               "Every image and clip on your computer in one gallery.")),
             card(M::Geo, "See where your photos were taken on a map.")},
            // spaceMap
            {card(M::Storage, "A visual map of what fills your disk."),
             card(M::Drives, "Every mounted volume, sorted by kind."),
             card(M::Inspector, "Peek inside logs, caches and app containers."),
             card(M::Logs, "Read the logs that matter with AI help.")},
            // recover
            {card(M::RecoveryMac, "Undelete files from the Trash and snapshots."),
             card(M::Devices, "Open a backup and pull photos, messages and more."),
             card(M::RecoveryWatch, "See what is saved on your Apple Watch."),
             card(M::Messages, "Recover message photos and older chats.")},
        // vault
#ifdef Q_OS_MACOS
            {card(M::SecureWipe, "Erase a file and every copy macOS keeps."),
#else
            {card(M::SecureWipe, "Overwrite and erase the files you name."),
#endif
             card(M::Traces, "Hunt down every trace of an app by name."),
             card(M::Sentinel, "Offer a full cleanup whenever you trash an app."),
             card(M::Backup, "Snapshot your key folders to an external drive."),
             card(M::Models, "Move big model folders off to Storage.")},
    };
}

} // namespace

QList<Category> allCases()
{
    return VocabularyTable::allCases<Category>(kCategories);
}

QString toRaw(Category category)
{
    return QString::fromLatin1(info(category).raw);
}

std::optional<Category> fromRaw(const QString &raw)
{
    return VocabularyTable::fromRaw<Category>(kCategories, raw);
}

QString title(Category category)
{
    return QString::fromUtf8(info(category).title);
}

QString symbol(Category category)
{
    return QString::fromLatin1(info(category).symbol);
}

QString subtitle(Category category)
{
    return QString::fromUtf8(info(category).subtitle);
}

QColor color(Category category)
{
    const CategoryInfo &c = info(category);
    return QColor::fromRgbF(c.red, c.green, c.blue, 1.f);
}

const QList<Sub> &subs(Category category)
{
    static const QList<QList<Sub>> cards = makeCards();
    return cards[qsizetype(category)];
}

} // namespace Categories
