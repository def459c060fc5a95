#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A home folder where every piece of outside text the app can show is hostile, and the outside
// files it decodes are bombs: what a screen must survive before it is shown a real one.
//
// - Texts of a megabyte (text()) with line breaks of every kind, tabs and other control
//   characters, right-to-left overrides and isolates left open, a letter outside the first
//   plane and stacked combining marks: in picture metadata (maker, model, lens, title,
//   description, keywords, GPS texts), in a phone backup (device names and every Info.plist
//   value, app names, message senders and bodies, contacts, calls, calendar, photo file names,
//   Wi-Fi names, plist keys and values, database cells and column names, domains and file
//   paths of its file list), in the Mac's own Messages and contacts, in log lines and app
//   names; in what the scans list: caches, leftovers of apps, launch agents, model caches,
//   the Trash and where its files came from, downloads, app use, browser and shell history,
//   and the answers of the stand-in tools (packages, Homebrew, the App Store).
// - Markup in every one of those texts and names: bold, a table, a link, a heading with a line
//   break, entities, and (where a text may hold a '/') a picture whose source is the beacon
//   (setBeaconPort), which a text laid out as markup would fetch. Files named as markup in
//   ~/Documents (markupNames()), large enough to be listed, and browser history whose page
//   title and URL hold such a picture.
// - File and folder names as hostile as a file system allows (fileName()), one of them not
//   even UTF-8.
// - Decoder bombs: a progressive JPEG of 20,000 scans, a HEIC of 8000 x 7990, PNGs of
//   20,000 text chunks and of a text that inflates to 64 MB, a cut JPEG, a 2 GiB sparse "photo"
//   and a named pipe among the pictures and attachments.
// - Property-list bombs: a backup whose Info.plist and Manifest.plist are binary lists whose
//   shared children expand to millions of nodes, and one whose Info.plist is 105 MB of XML.
// - Folders replaced by links: to the root, to a folder outside the home, to themselves.
namespace HostileHome {

// The port on 127.0.0.1 that the hostile texts' pictures name (a test's listener); 0 names the
// discard port. Set before write().
void setBeaconPort(quint16 port);
// "http://127.0.0.1:<port>/<name>", the beacon's address for name.
[[nodiscard]] QString beaconUrl(const QString &name);

// The names of the files in ~/Documents that are markup and nothing else (a heading, a table,
// a link, bold, entities), each to be listed as written.
[[nodiscard]] QStringList markupNames();
// The browser history's page title that holds a picture of the beacon, as written.
[[nodiscard]] QString markupPageTitle();

// The units of a hostile value: a megabyte of UTF-16.
inline constexpr qsizetype kValueUnits = qsizetype(1) << 20;

// A hostile value: label, then one round after another of hostile characters (each round
// naming the label again) until it is units long.
[[nodiscard]] QString text(const QString &label, qsizetype units = kValueUnits);
// A file name (at most 255 bytes, no '/' or NUL) with the same kinds of characters, ending in
// suffix; notUtf8 adds a byte that is no UTF-8.
[[nodiscard]] QByteArray fileName(const QString &label, const QString &suffix = {},
                                  bool notUtf8 = false);

// The folder under the home where the stand-in Homebrew tools are (a test points the app at
// it with HomebrewPrefix).
inline constexpr char kHomebrewFolder[] = ".homebrew";

// Where the home keeps what the tests go to.
struct Layout
{
    QString home;
    // The phone backup whose every text is hostile (a plain backup, it opens without a password).
    QString backup;
    // The backups whose property lists are bombs.
    QString sharedNodesBackup;
    QString hugeInfoBackup;
    // An app in ~/Applications whose every Info.plist value is hostile.
    QString app;
    // Pictures with a hostile value in each metadata field (all in ~/Pictures).
    QStringList metadataPictures;
    // A database of the backup with hostile column names and cells, and a plist with hostile
    // keys and values, with their file-list domain and path.
    QString databaseDomain;
    QString databasePath;
    QString plistDomain;
    QString plistPath;
};

// Writes the hostile home into home (an empty folder, such as a TempHome's). False, with the
// reason printed, when a piece could not be written.
bool write(const QString &home, Layout *layout = nullptr);

// Whether text holds a character that changes how the text around it reads or lays out,
// unmarked: a control character (line breaks and tabs too, unless allowBreaks) or a
// direction control. The marked forms (the U+2400 pictures, "[U+202E]") are fine.
[[nodiscard]] bool hasUnmarkedControl(QStringView text, bool allowBreaks);

} // namespace HostileHome
