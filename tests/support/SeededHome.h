#pragma once

#include "HomebrewPrefix.h"
#include "TempHome.h"

#include <QString>

// A home as full as a real one, for tests that look at every page with data on it: every list
// a tool fills from the home has items, with names as long as real ones (a holiday picture's,
// an app's, a crash report's), beside a phone backup, a Watch backup and stand-ins for the
// system tools a list asks. Written once; tests only read it (scans list it, nothing cleans).
class SeededHome
{
public:
    SeededHome();
    SeededHome(const SeededHome &) = delete;
    SeededHome &operator=(const SeededHome &) = delete;

    [[nodiscard]] const TempHome &home() const { return m_home; }
    [[nodiscard]] QString path() const { return m_home.path(); }
    // The phone backup (plain, many domains) and the Watch's phone backup.
    [[nodiscard]] QString phoneBackup() const;
    [[nodiscard]] QString watchBackup() const;
    // False when some part of it could not be written.
    [[nodiscard]] bool isComplete() const { return m_complete; }

    // Names the seeded lists hold, for tests that look for them.
    static inline const QString kPhoneName =
        QStringLiteral("Alexandra Montgomery-Fitzgerald’s iPhone 15 Pro Max");
    static inline const QString kWatchPhoneName = QStringLiteral("Sebastian’s iPhone 13 mini");
    // Apps of the phone backup beyond its named ones: hundreds, as on a real phone.
    static constexpr int kMoreApps = 469;
    static inline const QString kLongPicture =
        QStringLiteral("Holiday in Provence with the whole family, lavender fields edition (2).jpg");

private:
    void writeFiles();
    void writeLibrary();
    void writeApps();
    void writeDeveloper();
    void writeTrash();
    void writePictures();
    void writeDatabases();
    void writeBackups();
    void writeTools();
    void check(bool ok) { m_complete = m_complete && ok; }

    TempHome m_home;
    HomebrewPrefix m_brew;
    bool m_complete = true;
};
