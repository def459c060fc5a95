#include "AppModel.h"
#include "AppSettings.h"
#include "LogsModel.h"
#include "MalwareModel.h"
#include "Module.h"
#include "PageWork.h"
#include "PermissionsModel.h"
#include "ScanListCatalogue.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "TextScaleCheck.h"
#include "WindowPages.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

// Off macOS no text may say it is on a Mac, or send the user to what only a Mac has (Finder,
// Console.app, Xcode, the App Store) or offer a command that runs only there (tccutil, a
// Homebrew cask, softwareupdate): what the app shows here says what this system does. No name
// is let off: a tool's, a card's or a step's title says "this computer" as any sentence does.
namespace {

// Words that name what only a Mac has: the system, its tools, its places and its settings.
const QRegularExpression macWords(
    QStringLiteral("\\bmacOS\\b|\\bFinder\\b|Console\\.app|\\bXcode\\b|\\bApp Store\\b|\\bAPFS\\b|"
                   "\\b(?:this|your|any|a|the|my) Mac\\b|\\bon Macs?\\b|\\bSpotlight\\b|"
                   "\\bkeychain\\b|\\bFull Disk Access\\b|\\bPhotos library\\b|\\bTime Machine\\b|"
                   "\\bSystem Settings\\b|\\btccutil\\b|--cask\\b|\\bsoftwareupdate\\b"),
    QRegularExpression::CaseInsensitiveOption);
// The name alone ("Mac", a card's title), in its own capitals.
const QRegularExpression macName(QStringLiteral("\\bMacs?\\b"));

// Whether a sentence names what only a Mac has, as if this system had it. One that sets it
// against this system ("… not available on this system") does not; one that says a Mac-only
// source was "Not checked" here still does, since this system never has it to check.
bool claimsAMac(const QString &sentence)
{
    if (!sentence.contains(macWords) && !sentence.contains(macName))
        return false;
    return !sentence.contains(QStringLiteral("this system")) &&
           !sentence.contains(QStringLiteral("this computer"));
}

// The texts of a list that say they are on a Mac, each prefixed by where. Tools' and cards'
// own names are texts like any other: the recovery of this computer's files is not "macOS".
QStringList macTexts(const QStringList &texts, const QString &where)
{
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"));
    QStringList faults;
    for (const QString &text : texts) {
        for (const QString &sentence : text.split(sentenceEnd))
            if (claimsAMac(sentence)) {
                faults << where + QStringLiteral(": ") + text.left(200);
                break;
            }
    }
    return faults;
}

// A page that speaks of macOS settings (the security levels' protections) says once, at its
// top, that they are macOS settings and that nothing there changes this computer: the note
// "macSettingsNote", in sight when the page opens, naming macOS and this computer. Only then,
// and only for the texts of an item that says it describes a macOS setting ("describesMacOS")
// lying below that note, do Mac words stand: the rest of the page speaks for this system.
Found<QQuickItem> macSettingsNoteOf(QQuickItem *root)
{
    const QList<QQuickItem *> notes = ScreenQuery::findItems(root, [](QQuickItem *i) {
        return i->objectName() == u"macSettingsNote" && PageWork::shown(i);
    });
    if (notes.isEmpty())
        return nullptr;
    QQuickItem *note = notes.first();
    const QString said = note->property("text").toString();
    const qreal top = note->mapToScene(QPointF(0, 0)).y();
    const bool inSight =
        note->window() && top >= 0 && top + note->height() <= note->window()->height();
    return inSight && said.contains(QStringLiteral("macOS")) && !claimsAMac(said) ? note : nullptr;
}

bool describesMacSettingBelow(QQuickItem *text, QQuickItem *note)
{
    if (!note)
        return false;
    for (QQuickItem *p = text; p; p = p->parentItem())
        if (p->property("describesMacOS").toBool())
            return !note->isAncestorOf(p) && !p->isAncestorOf(note) &&
                   p->mapToScene(QPointF(0, 0)).y() >=
                       note->mapToScene(QPointF(0, note->height())).y();
    return false;
}

// The texts shown under root that speak for this system: all of them, less those of a macOS
// setting that the page's own note (above) accounts for.
QStringList shownTextsUnder(QQuickItem *root)
{
    QStringList texts;
    if (!root)
        return texts;
    auto note = macSettingsNoteOf(root);
    for (const TextScaleCheck::ShownText &shown : TextScaleCheck::shownTexts(root))
        if (!describesMacSettingBelow(shown.item, note))
            texts << shown.text;
    return texts;
}

} // namespace

class TestPlatformWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifdef Q_OS_MACOS
        QSKIP("these are the words of the other systems");
#endif
    }

    // Every page, and every sheet a page declares, opened in the real window.
    void pagesAndSheetsSayWhatThisSystemDoes()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1600, 1000)));
        QQuickItem *root = harness.rootItem();
        QStringList faults;
        for (const WindowPages::Page &page : WindowPages::all()) {
            QVERIFY2(WindowPages::show(model, root, page), qPrintable(page.name));
            // What the page says once its own reading is done and its rows are made.
            QTRY_VERIFY2_WITH_TIMEOUT(PageWork::atRest(model, root), qPrintable(page.name), 60000);
            faults << macTexts(shownTextsUnder(root), page.name);
            // The titles of the file and folder choosers the page opens.
            for (QObject *chooser : WindowPages::topPage(root)->findChildren<QObject *>()) {
                const QString type = QString::fromLatin1(chooser->metaObject()->className());
                if (type.contains(QStringLiteral("Dialog")) ||
                    type.contains(QStringLiteral("Chooser")))
                    faults << macTexts({chooser->property("title").toString()},
                                       page.name + QStringLiteral(" chooser"));
            }
            for (QObject *sheet : WindowPages::sheetsOf(WindowPages::topPage(root))) {
                if (sheet->objectName() == u"databaseSheet")
                    continue; // shows a database's own cells, not the app's words
                QMetaObject::invokeMethod(sheet, "open");
                if (!QTest::qWaitFor([&] { return sheet->property("opened").toBool(); },
                                     kTryLimitMs))
                    continue;
                faults << macTexts(
                    shownTextsUnder(sheet->property("contentItem").value<QQuickItem *>()),
                    page.name + QStringLiteral(" sheet ") + sheet->objectName());
                QMetaObject::invokeMethod(sheet, "close");
                QTRY_VERIFY(!sheet->property("visible").toBool());
            }
        }
        faults.removeDuplicates();
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Each onboarding step, as a first start shows it.
    void onboardingSaysWhatThisSystemDoes()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        QStringList faults;
        QVERIFY(WindowPages::walkOnboarding(harness.window(), [&](QQuickItem *inside, int step) {
            faults << macTexts(shownTextsUnder(inside), QStringLiteral("step %1").arg(step));
            // A step about a grant this system doesn't have offers nothing to grant, and
            // never calls it granted.
            for (const TextScaleCheck::ShownText &shown : TextScaleCheck::shownTexts(inside))
                if (shown.text.endsWith(QStringLiteral(" granted")) ||
                    shown.text == u"Enable & grant" || shown.text == u"Open settings" ||
                    shown.text == u"Open Full Disk Access" || shown.text == u"Quit & Reopen")
                    faults << QStringLiteral("step %1: ").arg(step) + shown.text;
        }));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Each step of the guided malware check before its scan, as the malware page opens it.
    void guidedMalwareCheckSaysWhatThisSystemDoes()
    {
        TempHome home;
        MalwareModel malware;
        PermissionsModel permissions;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("malware/GuidedMalwareScan.qml"),
                             {{QStringLiteral("malware"), QVariant::fromValue(&malware)},
                              {QStringLiteral("permissions"), QVariant::fromValue(&permissions)}},
                             QSize(720, 560)));
        QQuickItem *root = harness.rootItem();
        QStringList faults;
        // The last step starts the scan.
        for (int step = 0; step < root->property("lastStep").toInt(); ++step) {
            root->setProperty("step", step);
            harness.settle(50);
            faults << macTexts(shownTextsUnder(root), QStringLiteral("step %1").arg(step));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Each tool's name (the sidebar's, the Workbench's, a search's), what each cleaning list
    // says of itself before it has scanned, and what a log that shows nothing says.
    void toolsSayWhatThisSystemDoes()
    {
        QStringList faults;
        for (const Module module : Modules::allCases())
            faults << macTexts({Modules::title(module), ScanLists::profile(module).blurb},
                               Modules::toRaw(module));
        faults << macTexts({LogsModel::quietText}, QStringLiteral("a quiet log"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestPlatformWords)
#include "tst_PlatformWords.moc"
