#include "ChooserDriver.h"
#include "AppSettings.h"
#include "ChooserNote.h"
#include "ChooserPanel.h"
#include "FileChooser.h"
#include "KitFixture.h"
#include "NativePath.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A button that opens a chooser, shown offscreen with the app's keys installed.
struct ChooserScene
{
    explicit ChooserScene(QSize size = {}) : component(harness.engine())
    {
        ScreenHarness::compile(
            component,
            R"(import QtQuick
import Korvane
Item {
    width: 480
    height: 200
    GlassButton {
        objectName: "opener"
        x: 20
        y: 20
        text: "Choose…"
        onClicked: chooser.open()
    }
    FileChooser {
        id: chooser
        objectName: "chooser"
        acceptLabel: "Add"
    }
})",
            QUrl::fromLocalFile(QStringLiteral(KORVANE_TESTS_DIR "/ui/InlineTest.qml")));
        shown = KitFixture::show(harness, component, {}, size);
    }
    [[nodiscard]] FileChooser *chooser() const
    {
        return qobject_cast<FileChooser *>(
            ScreenQuery::findByProperty(shown.item, "objectName", QStringLiteral("chooser")));
    }
    [[nodiscard]] QQuickItem *opener() const
    {
        return ScreenQuery::findItem(shown.item, QStringLiteral("opener"));
    }

    ScreenHarness harness;
    QQmlComponent component;
    KitFixture::Shown shown;
};

// A name as a dialog that reads names as text would list it: U+FFFD for its bad bytes.
QString listed(const QByteArray &name)
{
    return QFile::decodeName(name);
}

// A name that is not text as the app's dialog lists it: its bad bytes escaped.
QString escaped(const QByteArray &name)
{
    return NativePath::shown('/' + name).mid(1);
}

const QByteArray kNotText("caf\xE9");
const QByteArray kLookAlike("caf\xEF\xBF\xBD");
const QByteArray kLoneNotText("n\xE9\x65"); // "n", a bad byte, "e"
const QByteArray kFileNotText("f\xE9.txt");
// Valid UTF-8 that, read alone, loses its leading byte-order mark and reads as "marked" (or
// "same"); inside a path, as the dialog reads it, the mark stays.
const QByteArray kMarked("\xEF\xBB\xBFmarked");
const QByteArray kMarkedTwin("\xEF\xBB\xBFsame");

// Projects/{alpha-junk/{img5.jpg,img6.jpg}, Zeta-keep/keep.txt, link-to-keep -> Zeta-keep,
// café with a bad byte, its U+FFFD look-alike}; Names/{a folder and a file whose names are not
// text, with no look-alike, and a plain folder}, Projects/.hidden-dir, and a folder below the one
// whose name is not text.
QByteArray makeTree(const TempHome &home)
{
    const QByteArray base = QFile::encodeName(home.mkdir(QStringLiteral("tree")));
    home.write(QStringLiteral("tree/Projects/alpha-junk/img5.jpg"), "five");
    home.write(QStringLiteral("tree/Projects/alpha-junk/img6.jpg"), "six");
    home.write(QStringLiteral("tree/Projects/Zeta-keep/keep.txt"), "keep");
    home.mkdir(QStringLiteral("tree/Names/plain"));
    home.write(QStringLiteral("tree/Names/readme.txt"), "readme");
    home.writeNative("tree/Projects/" + kNotText + "/inside.txt", "not text");
    home.writeNative("tree/Projects/" + kLookAlike + "/inside.txt", "look-alike");
    home.writeNative("tree/Names/" + kLoneNotText + "/inside.txt", "lone");
    home.writeNative("tree/Names/" + kFileNotText, "file");
    home.writeNative("tree/Names/" + kMarked + "/inside.txt", "marked");
    home.write(QStringLiteral("tree/Twins/same/inside.txt"), "same");
    home.writeNative("tree/Twins/" + kMarkedTwin + "/inside.txt", "marked twin");
    home.write(QStringLiteral("tree/Projects/.hidden-dir/inside.txt"), "hidden");
    home.writeNative("tree/Names/" + kLoneNotText + "/sub/inside.txt", "below lone");
    if (::symlink("Zeta-keep", (base + "/Projects/link-to-keep").constData()) != 0)
        return {};
    return base;
}

// What a tree holds, by its paths' bytes: each file's bytes, each folder, each link's target.
using TreeState = QMap<QByteArray, QByteArray>;

TreeState stateOf(const QByteArray &folder)
{
    TreeState state;
    for (const QByteArray &name : NativePath::namesIn(folder)) {
        const QByteArray path = folder + '/' + name;
        struct stat st = {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char target[4096] = {};
            const ssize_t length = ::readlink(path.constData(), target, sizeof target);
            state.insert(path, "link:" + QByteArray(target, int(std::max<ssize_t>(length, 0))));
        } else if (S_ISDIR(st.st_mode)) {
            state.insert(path, "folder");
            state.insert(stateOf(path));
        } else {
            state.insert(path, TempHome::readNative(path).value_or("unreadable"));
        }
    }
    return state;
}

// What a tool does with what it was handed: a file is written over (a wipe, a save), a folder
// gets a file inside (a backup's first copy, a wipe's first step). Returns the paths it
// changed, as the tree lists them (links resolved).
QList<QByteArray> actOn(const QList<QByteArray> &chosen)
{
    QList<QByteArray> changed;
    for (const QByteArray &path : chosen) {
        struct stat st = {};
        const bool folder = ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        const QByteArray target = folder ? path + "/acted-on" : path;
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "acted", 5) != 5)
            return {};
        ::close(fd);
        char *real = ::realpath(target.constData(), nullptr);
        changed << QByteArray(real ? real : "");
        std::free(real);
    }
    return changed;
}

// The tools that choose: Secure Wipe's "A folder…" and "Files…" (any name, by its bytes), a
// report's Save, Backup's "Add folder…" (names that are text).
enum class Tool { WipeFolder, WipeFiles, Save, BackupAdd };

const QByteArray kMovNotText("caf\xE9.mov");
const QByteArray kMovLookAlike("caf\xEF\xBF\xBD"
                               "E9.mov"); // the bytes of the text kMovNotText shows
const QByteArray kDirNotText("d\xE9");
const QByteArray kDirLookAlike("d\xEF\xBF\xBD"
                               "E9");

// c/Docs/{Holiday video.mov, caf\xE9.mov and its look-alike, d\xE9/ and its look-alike,
// Projects/p.txt, .hidden/, .hidden.txt, link -> Projects}, c/Other/o.txt. Returns c's real
// path.
QByteArray makeChoices(const TempHome &home)
{
    home.write(QStringLiteral("c/Docs/Holiday video.mov"), "holiday");
    home.writeNative("c/Docs/" + kMovNotText, "not text");
    home.writeNative("c/Docs/" + kMovLookAlike, "look-alike");
    home.writeNative("c/Docs/" + kDirNotText + "/inside.txt", "not text folder");
    home.writeNative("c/Docs/" + kDirLookAlike + "/inside.txt", "look-alike folder");
    home.write(QStringLiteral("c/Docs/Projects/p.txt"), "p");
    home.write(QStringLiteral("c/Docs/.hidden/h.txt"), "h");
    home.write(QStringLiteral("c/Docs/.hidden.txt"), "hidden");
    home.write(QStringLiteral("c/Other/o.txt"), "o");
    const QByteArray base = QFile::encodeName(home.file(QStringLiteral("c")));
    if (::symlink("Projects", (base + "/Docs/link").constData()) != 0)
        return {};
    char *real = ::realpath(base.constData(), nullptr);
    const QByteArray resolved(real ? real : "");
    std::free(real);
    return resolved;
}

} // namespace

class TestFileChooser : public QObject
{
    Q_OBJECT

private slots:
    // The dialog takes exactly what it shows as chosen: the highlighted row, or the folder
    // shown when no row is highlighted; Return on a folder row enters it (the app's key filter
    // leaves the dialog's keys alone). A name that is not text is listed, escaped, and taken by
    // its own bytes where the tool takes any name; a tool of text names sees it but can't
    // choose it, and the dialog says so. Its U+FFFD look-alike is a name of its own, taken by
    // its bytes; one that is UTF-8 but reads as another when read alone (a byte-order mark
    // first) is taken by its own bytes, and so is that other beside it. Steps:
    // "click:<row text>" highlights a row, "return:<folder>" presses Return and waits until
    // the dialog shows that folder.
    void takesWhatItShows_data()
    {
        QTest::addColumn<FileChooser::Mode>("mode");
        QTest::addColumn<bool>("anyName"); // the tool takes names that are not text
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("note"); // under the rows where the dialog ends; empty: none

        using M = FileChooser::Mode;
        const QString oneNotText = QStringLiteral(
            "1 item here has a name that is not UTF-8: it is shown escaped and can't be chosen "
            "here.");
        QTest::newRow("lower-case sibling highlighted, not the first in byte order")
            << M::Folder << false << "Projects" << QStringList{"click:alpha-junk"}
            << QByteArrayList{"Projects/alpha-junk"} << QString() << oneNotText;
        QTest::newRow("capitalised sibling highlighted")
            << M::Folder << false << "Projects" << QStringList{"click:Zeta-keep"}
            << QByteArrayList{"Projects/Zeta-keep"} << QString() << oneNotText;
        QTest::newRow("no row highlighted: the folder shown")
            << M::Folder << false << "Projects" << QStringList{} << QByteArrayList{"Projects"}
            << QString() << oneNotText;
        QTest::newRow("Return on a row enters it, then the folder shown")
            << M::Folder << false << "Projects"
            << QStringList{"click:alpha-junk", "return:Projects/alpha-junk"}
            << QByteArrayList{"Projects/alpha-junk"} << QString() << QString();
        QTest::newRow("a folder with no subfolder, from inside")
            << M::Folder << false << "Projects/alpha-junk" << QStringList{}
            << QByteArrayList{"Projects/alpha-junk"} << QString() << QString();
        QTest::newRow("a link to a folder, highlighted: the link")
            << M::Folder << false << "Projects" << QStringList{"click:link-to-keep"}
            << QByteArrayList{"Projects/link-to-keep"} << QString() << oneNotText;
        QTest::newRow("a link to a folder, entered: the link")
            << M::Folder << false << "Projects"
            << QStringList{"click:link-to-keep", "return:Projects/link-to-keep"}
            << QByteArrayList{"Projects/link-to-keep"} << QString() << QString();
        QTest::newRow("the look-alike of a name that is not text: its own bytes")
            << M::Folder << false << "Projects"
            << QStringList{QStringLiteral("click:") + escaped(kLookAlike)}
            << QByteArrayList{"Projects/" + kLookAlike} << QString() << oneNotText;
        QTest::newRow("a name that is not text, for a tool of text names: not chosen")
            << M::Folder << false << "Projects"
            << QStringList{QStringLiteral("try:") + escaped(kNotText)} << QByteArrayList{"Projects"}
            << QString() << oneNotText;
        QTest::newRow("a name that is not text, for a tool of any names: its bytes")
            << M::Folder << true << "Projects"
            << QStringList{QStringLiteral("click:") + escaped(kNotText)}
            << QByteArrayList{"Projects/" + kNotText} << QString() << QString();
        QTest::newRow("a folder beside one whose name is not text")
            << M::Folder << false << "Names" << QStringList{"click:plain"}
            << QByteArrayList{"Names/plain"} << QString() << oneNotText;
        QTest::newRow("a name that starts with a byte-order mark: its bytes")
            << M::Folder << false << "Names" << QStringList{QStringLiteral("click:\uFEFFmarked")}
            << QByteArrayList{"Names/" + kMarked} << QString() << oneNotText;
        QTest::newRow("beside one with a byte-order mark, the name without")
            << M::Folder << false << "Twins" << QStringList{"click:same"}
            << QByteArrayList{"Twins/same"} << QString() << QString();
        QTest::newRow("beside one without, the name with a byte-order mark")
            << M::Folder << false << "Twins" << QStringList{QStringLiteral("click:\uFEFFsame")}
            << QByteArrayList{"Twins/" + kMarkedTwin} << QString() << QString();
        QTest::newRow("files: the highlighted file, not its neighbour")
            << M::Files << false << "Projects/alpha-junk" << QStringList{"click:img6.jpg"}
            << QByteArrayList{"Projects/alpha-junk/img6.jpg"} << QString() << QString();
        QTest::newRow("files: Return on a folder row enters it")
            << M::Files << false << "Projects"
            << QStringList{"click:alpha-junk", "return:Projects/alpha-junk", "click:img6.jpg"}
            << QByteArrayList{"Projects/alpha-junk/img6.jpg"} << QString() << QString();
        QTest::newRow("files: a folder and a file whose names are not text, beside one that is")
            << M::Files << false << "Names" << QStringList{"click:readme.txt"}
            << QByteArrayList{"Names/readme.txt"} << QString()
            << QStringLiteral("2 items here have names that are not UTF-8: they are shown "
                              "escaped and can't be chosen here.");
        QTest::newRow("files: a file whose name is not text, for a tool of any names")
            << M::Files << true << "Names"
            << QStringList{QStringLiteral("click:") + escaped(kFileNotText)}
            << QByteArrayList{"Names/" + kFileNotText} << QString() << QString();
        QTest::newRow("files: nothing highlighted is refused, with why")
            << M::Files << false << "Projects/alpha-junk" << QStringList{} << QByteArrayList{}
            << QStringLiteral("Nothing is chosen.") << QString();
    }

    void takesWhatItShows()
    {
        QFETCH(FileChooser::Mode, mode);
        QFETCH(bool, anyName);
        QFETCH(QString, start);
        QFETCH(QStringList, steps);
        QFETCH(QByteArrayList, expected);
        QFETCH(QString, refusal);
        QFETCH(QString, note);

        TempHome home;
        const QByteArray base = makeTree(home);
        QVERIFY(!base.isEmpty());
        const QString baseText = QFile::decodeName(base);
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        QVERIFY(chooser);
        chooser->setMode(mode);
        chooser->setTakesAnyName(anyName);
        chooser->setCurrentFolder(QUrl::fromLocalFile(baseText + u'/' + start));
        QSignalSpy accepted(chooser, &FileChooser::accepted);

        QVERIFY(ScreenQuery::clickItem(scene.shown.window.get(), scene.opener()));
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::goTo(panel, baseText + u'/' + start));
        for (const QString &step : steps) {
            const QString what = step.section(u':', 1);
            if (step.startsWith(u"click:")) {
                QVERIFY(ChooserDriver::goTo(panel, panel->directory().path(), {what}));
                QVERIFY2(ChooserDriver::clickRow(panel, what), qPrintable(step));
            } else if (step.startsWith(u"try:")) {
                // A row that can't be chosen is not highlighted by a click.
                QVERIFY(ChooserDriver::goTo(panel, panel->directory().path(), {what}));
                QVERIFY2(ChooserDriver::clickLeavesRowUnchosen(panel, what), qPrintable(step));
            } else if (step.startsWith(u"return:")) {
                ChooserDriver::pressKey(panel, Qt::Key_Return);
                const QString folder = baseText + u'/' + what;
                QTRY_COMPARE(panel->directory().path(), folder);
            }
        }
        // Under the rows, what the dialog can't take of the folder it shows.
        auto *status = panel->findChild<QLabel *>(QStringLiteral("statusNote"));
        QVERIFY(status);
        if (note.isEmpty()) {
            QTRY_VERIFY(!status->isVisible());
        } else {
            QTRY_VERIFY(status->isVisible());
            QCOMPARE(status->text(), note);
        }
        // A name that is not text is listed once, escaped, and never as its look-alike.
        QVERIFY(ChooserDriver::rowsShowing(panel, listed(kNotText)) <= 1); // the look-alike
        QCOMPARE(ChooserDriver::rowsShowing(panel, listed(kLoneNotText)), 0);
        QCOMPARE(ChooserDriver::rowsShowing(panel, listed(kFileNotText)), 0);
        // Whatever is shown can be taken: the button is never off for a folder without
        // subfolders.
        QCOMPARE(ChooserDriver::acceptText(panel), QStringLiteral("Add"));
        QVERIFY(ChooserDriver::acceptEnabled(panel));
        QVERIFY(ChooserDriver::pressAccept(panel));

        if (!refusal.isEmpty()) {
            // Refused in place, with why: the dialog stays open and nothing is taken.
            const QString said = ChooserDriver::takeRefusal();
            QVERIFY2(said.contains(refusal), qPrintable(said));
            QCOMPARE(chooser->refusal(), said);
            QVERIFY(chooser->isVisible());
            QVERIFY(ChooserDriver::cancel(chooser));
            QVERIFY(accepted.isEmpty());
            QVERIFY(chooser->chosenUrls().isEmpty());
            return;
        }
        QTRY_COMPARE(accepted.size(), 1);
        QVERIFY(!chooser->isVisible());
        QByteArrayList chosen;
        for (const QUrl &url : chooser->chosenUrls())
            chosen << NativePath::fromUrl(url);
        QByteArrayList wanted;
        for (const QByteArray &relative : expected)
            wanted << base + '/' + relative;
        QCOMPARE(chosen, wanted);
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // Return in the path field goes where the path typed leads, in every kind of chooser, and
    // never takes anything: a folder is opened (the accept button then takes it), a file is
    // opened in its folder with its name as the one taken, and a path that is not there is said
    // so under the rows while the dialog stays. "~" starts at the home folder and a relative
    // path at the folder shown, whatever folder the app runs in. In typed: "$HOME" is the home
    // folder, "$SHOWN" the path field's text as the dialog opened. Paths expected are below
    // the home folder.
    void typedPathIsGoneTo_data()
    {
        QTest::addColumn<FileChooser::Mode>("mode");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("shows");  // the folder shown after Return
        QTest::addColumn<QString>("note");      // said under the rows; empty: nothing
        QTest::addColumn<QString>("name");      // the name field after Return; empty: unchecked
        QTest::addColumn<QString>("highlight"); // a row clicked before the accept button
        // What the accept button then takes; "-": the button is off, with why, for the text
        // typed names nothing.
        QTest::addColumn<QByteArray>("chosen");

        using M = FileChooser::Mode;
        const QString notThere = QStringLiteral("Nothing named “%1” is there.");
        QTest::newRow("folder: a typo is said, the accept button off, nothing taken")
            << M::Folder << QByteArray("tree/Projects") << "$HOME/tree/Projects/alpha-jnuk"
            << QByteArray("tree/Projects") << notThere.arg("$HOME/tree/Projects/alpha-jnuk")
            << QString() << QString() << QByteArray("-");
        QTest::newRow("folder: the path shown, unchanged, is not taken by Return")
            << M::Folder << QByteArray("tree/Projects") << "$SHOWN" << QByteArray("tree/Projects")
            << QString() << QString() << QString() << QByteArray("tree/Projects");
        QTest::newRow("folder: ~/… from another folder")
            << M::Folder << QByteArray("tree/Names") << "~/tree/Projects"
            << QByteArray("tree/Projects") << QString() << QString() << QString()
            << QByteArray("tree/Projects");
        QTest::newRow("folder: ~ alone, the home folder")
            << M::Folder << QByteArray("tree/Names") << "~" << QByteArray() << QString()
            << QString() << QString() << QByteArray();
        QTest::newRow("folder: a relative name, from the folder shown")
            << M::Folder << QByteArray("tree/Projects") << "alpha-junk"
            << QByteArray("tree/Projects/alpha-junk") << QString() << QString() << QString()
            << QByteArray("tree/Projects/alpha-junk");
        QTest::newRow("folder: a hidden folder by its relative name")
            << M::Folder << QByteArray("tree/Projects") << ".hidden-dir"
            << QByteArray("tree/Projects/.hidden-dir") << QString() << QString() << QString()
            << QByteArray("tree/Projects/.hidden-dir");
        QTest::newRow("folder: steps up and over")
            << M::Folder << QByteArray("tree/Projects/alpha-junk") << "../../Names/./plain/"
            << QByteArray("tree/Names/plain") << QString() << QString() << QString()
            << QByteArray("tree/Names/plain");
        QTest::newRow("folder: a file is not a folder, and nothing is taken")
            << M::Folder << QByteArray("tree/Names") << "readme.txt" << QByteArray("tree/Names")
            << QStringLiteral("“$HOME/tree/Names/readme.txt” is a file, not a folder.") << QString()
            << QString() << QByteArray("-");
        QTest::newRow("folder: below a folder whose name is not text, by its bytes")
            << M::Folder << "tree/Names/" + kLoneNotText << "$SHOWN/sub"
            << "tree/Names/" + kLoneNotText + "/sub" << QString() << QString() << QString()
            << "tree/Names/" + kLoneNotText + "/sub";
        QTest::newRow("files: a folder is opened, not refused as nothing chosen")
            << M::Files << QByteArray("tree/Projects") << "alpha-junk"
            << QByteArray("tree/Projects/alpha-junk") << QString() << QString()
            << QStringLiteral("img6.jpg") << QByteArray("tree/Projects/alpha-junk/img6.jpg");
        QTest::newRow("files: a typo is said, then a row clicked is a new choice")
            << M::Files << QByteArray("tree/Projects/alpha-junk") << "img7.jpg"
            << QByteArray("tree/Projects/alpha-junk")
            << notThere.arg("$HOME/tree/Projects/alpha-junk/img7.jpg") << QString()
            << QStringLiteral("img5.jpg") << QByteArray("tree/Projects/alpha-junk/img5.jpg");
        QTest::newRow("files: a file typed opens its folder, its name the one taken")
            << M::Files << QByteArray("tree/Names") << "~/tree/Projects/alpha-junk/img6.jpg"
            << QByteArray("tree/Projects/alpha-junk") << QString() << QStringLiteral("img6.jpg")
            << QString() << QByteArray("tree/Projects/alpha-junk/img6.jpg");
        QTest::newRow("file: a file typed, then taken by the accept button")
            << M::File << QByteArray("tree/Projects") << "../Names/readme.txt"
            << QByteArray("tree/Names") << QString() << QStringLiteral("readme.txt") << QString()
            << QByteArray("tree/Names/readme.txt");
        QTest::newRow("save: a folder is opened, the name proposed kept")
            << M::Save << QByteArray("tree/Names") << "../Projects/Zeta-keep"
            << QByteArray("tree/Projects/Zeta-keep") << QString() << QStringLiteral("report.md")
            << QString() << QByteArray("tree/Projects/Zeta-keep/report.md");
        QTest::newRow("save: a typo is said, the accept button off, nothing taken")
            << M::Save << QByteArray("tree/Names") << "Nowhere" << QByteArray("tree/Names")
            << notThere.arg("$HOME/tree/Names/Nowhere") << QStringLiteral("report.md") << QString()
            << QByteArray("-");
        QTest::newRow("save: ~ alone, the home folder")
            << M::Save << QByteArray("tree/Names") << "~" << QByteArray() << QString()
            << QStringLiteral("report.md") << QString() << QByteArray("report.md");
    }

    void typedPathIsGoneTo()
    {
        QFETCH(FileChooser::Mode, mode);
        QFETCH(QByteArray, start);
        QFETCH(QString, typed);
        QFETCH(QByteArray, shows);
        QFETCH(QString, note);
        QFETCH(QString, name);
        QFETCH(QString, highlight);
        QFETCH(QByteArray, chosen);

        TempHome home;
        QVERIFY(!makeTree(home).isEmpty());
        const QByteArray homeBytes = QFile::encodeName(home.path());
        const auto below = [&homeBytes](const QByteArray &relative) {
            return relative.isEmpty() ? homeBytes : homeBytes + '/' + relative;
        };
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        QVERIFY(chooser);
        chooser->setMode(mode);
        chooser->setTakesAnyName(true);
        chooser->setCurrentFolder(NativePath::toUrl(below(start)));
        if (mode == FileChooser::Mode::Save)
            chooser->setFileName(QStringLiteral("report.md"));
        QSignalSpy accepted(chooser, &FileChooser::accepted);

        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        QTRY_VERIFY(panel->folder() == below(start) && !panel->isListing());
        typed.replace(QStringLiteral("$SHOWN"), ChooserDriver::pathField(panel))
            .replace(QStringLiteral("$HOME"), home.path());
        QVERIFY(ChooserDriver::typePath(panel, typed));

        // Gone where the path leads, or said why not; nothing taken, nothing refused.
        if (note.isEmpty()) {
            QTRY_VERIFY2(panel->folder() == below(shows) && !panel->isListing(),
                         qPrintable(NativePath::shown(panel->folder())));
            QCOMPARE(ChooserDriver::note(panel), QString());
        } else {
            const QString said = note.replace(QStringLiteral("$HOME"), home.path());
            QTRY_VERIFY2(ChooserDriver::note(panel).startsWith(said),
                         qPrintable(ChooserDriver::note(panel)));
            QCOMPARE(panel->folder(), below(shows));
            // Still as typed, to be mended.
            QCOMPARE(ChooserDriver::pathField(panel), typed);
        }
        QVERIFY(chooser->isVisible());
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(ChooserDriver::takeRefusal(), QString());
        QCOMPARE(chooser->refusal(), QString());
        if (!name.isEmpty())
            QTRY_COMPARE(ChooserDriver::nameField(panel), name);

        if (chosen == "-") {
            // Never the folder shown instead: nothing can be taken until the path is mended.
            QTRY_VERIFY(!ChooserDriver::acceptEnabled(panel));
            QVERIFY(ChooserDriver::note(panel).startsWith(
                note.replace(QStringLiteral("$HOME"), home.path())));
            if (mode == FileChooser::Mode::Save) {
                QVERIFY(QDir().mkpath(ScreenHarness::screensDir()));
                QVERIFY(panel->grab().save(ScreenHarness::screensDir() +
                                           "/file-chooser-typed-nothing.png"));
            }
            QVERIFY(ChooserDriver::cancel(chooser));
            QCOMPARE(accepted.size(), 0);
            KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
            return;
        }
        if (!highlight.isEmpty()) {
            QVERIFY(ChooserDriver::goTo(panel, panel->directory().path(), {highlight}));
            QVERIFY(ChooserDriver::clickRow(panel, highlight));
            // The click dropped the path typed.
            QCOMPARE(ChooserDriver::pathField(panel), panel->directory().path());
        }
        QTRY_VERIFY(ChooserDriver::acceptEnabled(panel));
        QVERIFY(ChooserDriver::pressAccept(panel));
        if (mode == FileChooser::Mode::Save && QFile::exists(QFile::decodeName(below(chosen))))
            QVERIFY(ChooserDriver::answerReplace(true));
        QTRY_COMPARE(accepted.size(), 1);
        QCOMPARE(chooser->chosenUrls().size(), 1);
        QCOMPARE(NativePath::fromUrl(chooser->chosenUrl()), below(chosen));
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // Every tool that chooses, against every way a user names something: text typed is taken
    // only when it names something there (a folder other than the one shown is opened first
    // and taken by the next press), text that names nothing keeps the button off, and the
    // rows highlighted are taken by their own bytes, every one of them. What is handed over is
    // acted on as the tool would, and nothing else in the tree changes: never the look-alike
    // whose bytes are the text a name that is not UTF-8 shows. Steps: "path:" types into the
    // Folder field (no Return), "name:" into the name field, "click:"/"ctrl:" click a row
    // (with Ctrl), "try:" clicks a row that can't be highlighted; "$HOME" is the home folder.
    // expected: paths below c/, "-" the button off with why, "refused" a press refused.
    void takesOnlyWhatWasChosen_data()
    {
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArrayList>("expected");

        const QString movShown = escaped(kMovNotText);
        const QString dirShown = escaped(kDirNotText);
        const auto row = [](const QString &name, Tool tool, const QStringList &steps,
                            const QByteArrayList &expected) {
            static const QHash<Tool, QString> names{
                {Tool::WipeFolder, QStringLiteral("folder")},
                {Tool::WipeFiles, QStringLiteral("files")},
                {Tool::Save, QStringLiteral("save")},
                {Tool::BackupAdd, QStringLiteral("backup add")}};
            QTest::newRow(qPrintable(names.value(tool) + QStringLiteral(": ") + name))
                << tool << steps << expected;
        };
        const QList<Tool> folders{Tool::WipeFolder, Tool::BackupAdd};
        for (Tool tool : folders) {
            row("typo", tool, {"path:~/c/Docs/Projcts"}, {"-"});
            row("existing folder typed", tool, {"path:$HOME/c/Other"}, {"Other"});
            row("~/x", tool, {"path:~/c/Other"}, {"Other"});
            row("relative", tool, {"path:Projects"}, {"Docs/Projects"});
            row("hidden", tool, {"path:.hidden"}, {"Docs/.hidden"});
            row("file path", tool, {"path:$HOME/c/Docs/Holiday video.mov"}, {"-"});
            row("link", tool, {"path:link"}, {"Docs/link"});
            row("escaped name typed beside its look-alike", tool, {"path:" + dirShown}, {"-"});
        }
        row("non-UTF-8 row clicked", Tool::WipeFolder, {"click:" + dirShown},
            {"Docs/" + kDirNotText});
        row("non-UTF-8 row clicked", Tool::BackupAdd, {"try:" + dirShown}, {"Docs"});
        row("several rows, a non-UTF-8 one first", Tool::WipeFolder,
            {"click:" + dirShown, "ctrl:Projects"}, {"Docs/Projects"});
        row("several rows, a non-UTF-8 one first", Tool::BackupAdd,
            {"try:" + dirShown, "ctrl:Projects"}, {"Docs/Projects"});

        const Tool files = Tool::WipeFiles;
        row("typo", files, {"path:~/c/Docs/Projcts"}, {"-"});
        row("existing folder typed", files, {"path:$HOME/c/Other"}, {"refused"});
        row("~/x", files, {"name:~/c/Other/o.txt"}, {"Other/o.txt"});
        row("relative", files, {"name:Projects/p.txt"}, {"Docs/Projects/p.txt"});
        row("hidden", files, {"name:.hidden.txt"}, {"Docs/.hidden.txt"});
        row("file path", files, {"path:$HOME/c/Docs/Holiday video.mov"},
            {"Docs/Holiday video.mov"});
        row("link", files, {"name:link/p.txt"}, {"Docs/link/p.txt"});
        row("non-UTF-8 row clicked", files, {"click:" + movShown}, {"Docs/" + kMovNotText});
        row("several rows, a non-UTF-8 one first", files,
            {"click:" + movShown, "ctrl:Holiday video.mov"},
            {"Docs/" + kMovNotText, "Docs/Holiday video.mov"});
        row("escaped name typed beside its look-alike", files, {"name:" + movShown}, {"-"});

        const Tool save = Tool::Save;
        row("typo", save, {"path:~/c/Reprts"}, {"-"});
        row("typo in the name's folder", save, {"name:~/c/Reprts/report"}, {"-"});
        row("existing folder typed", save, {"path:$HOME/c/Other"}, {"Other/report.md"});
        row("~/x", save, {"name:~/c/Other/new"}, {"Other/new.md"});
        row("relative", save, {"name:Projects/new"}, {"Docs/Projects/new.md"});
        row("hidden", save, {"name:.hidden/new.md"}, {"Docs/.hidden/new.md"});
        row("file path", save, {"path:$HOME/c/Docs/Holiday video.mov"}, {"Docs/Holiday video.mov"});
        row("link", save, {"path:link"}, {"Docs/link/report.md"});
        row("non-UTF-8 row clicked", save, {"try:" + movShown}, {"Docs/report.md"});
        row("several rows, a non-UTF-8 one first", save,
            {"try:" + movShown, "ctrl:Holiday video.mov"}, {"Docs/Holiday video.mov"});
        row("escaped name typed beside its look-alike", save, {"name:" + movShown}, {"-"});
    }

    void takesOnlyWhatWasChosen()
    {
        QFETCH(Tool, tool);
        QFETCH(QStringList, steps);
        QFETCH(QByteArrayList, expected);

        TempHome home;
        const QByteArray base = makeChoices(home);
        QVERIFY(!base.isEmpty());
        const TreeState before = stateOf(base);
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        QVERIFY(chooser);
        using M = FileChooser::Mode;
        chooser->setMode(tool == Tool::WipeFiles ? M::Files
                         : tool == Tool::Save    ? M::Save
                                                 : M::Folder);
        chooser->setTakesAnyName(tool == Tool::WipeFolder || tool == Tool::WipeFiles);
        if (tool == Tool::Save) {
            chooser->setFileName(QStringLiteral("report.md"));
            chooser->setDefaultSuffix(QStringLiteral("md"));
        }
        chooser->setCurrentFolder(NativePath::toUrl(base + "/Docs"));
        QSignalSpy accepted(chooser, &FileChooser::accepted);
        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        const QString docs = QFile::decodeName(base + "/Docs");
        QVERIFY(ChooserDriver::goTo(panel, docs, {QStringLiteral("Projects")}));

        for (QString step : steps) {
            step.replace(QStringLiteral("$HOME"), home.path());
            const QString what = step.section(u':', 1);
            if (step.startsWith(u"path:")) {
                QVERIFY(ChooserDriver::typePath(panel, what, false));
            } else if (step.startsWith(u"name:")) {
                QVERIFY(ChooserDriver::typeName(panel, what));
            } else if (step.startsWith(u"click:") || step.startsWith(u"ctrl:")) {
                QVERIFY2(ChooserDriver::clickRow(panel, what, 0,
                                                 step.startsWith(u"ctrl:") ? Qt::ControlModifier
                                                                           : Qt::NoModifier),
                         qPrintable(step));
            } else if (step.startsWith(u"try:")) {
                QVERIFY2(ChooserDriver::clickLeavesRowUnchosen(panel, what), qPrintable(step));
            }
        }

        // Pressed as a user does until something is taken, a press is refused, or the button
        // is off; a press that opened a folder is followed by another once it is listed.
        // The dialog goes once it has taken something.
        const QPointer<ChooserPanel> open(panel);
        const auto box = [&open](const char *name) {
            auto *found = open ? open->findChild<QMessageBox *>(QLatin1String(name)) : nullptr;
            return found && found->isVisible();
        };
        QString outcome;
        for (int press = 0; press < 3 && outcome.isEmpty(); ++press) {
            QTRY_VERIFY(!panel->isListing() && !panel->isJudging());
            const QByteArray shown = panel->folder();
            if (!ChooserDriver::pressAccept(panel)) {
                outcome = QStringLiteral("-");
                break;
            }
            QTRY_VERIFY(!accepted.isEmpty() || box("chooserRefusal") || box("chooserReplace") ||
                        panel->folder() != shown || !ChooserDriver::acceptEnabled(panel));
            if (box("chooserReplace")) {
                QVERIFY(ChooserDriver::answerReplace(true));
                QTRY_COMPARE(accepted.size(), 1);
            }
            if (!accepted.isEmpty() || !open)
                outcome = QStringLiteral("taken");
            else if (box("chooserRefusal"))
                outcome = QStringLiteral("refused");
            else if (!ChooserDriver::acceptEnabled(panel))
                outcome = QStringLiteral("-");
        }

        QList<QByteArray> chosen;
        if (outcome == u"taken") {
            QVERIFY(!chooser->isVisible());
            for (const QUrl &url : chooser->chosenUrls())
                chosen << NativePath::fromUrl(url);
            QByteArrayList wanted;
            for (const QByteArray &relative : expected)
                wanted << base + '/' + relative;
            // In the order the rows are shown, which the locale sorts.
            QByteArrayList taken = chosen;
            std::sort(taken.begin(), taken.end());
            std::sort(wanted.begin(), wanted.end());
            QCOMPARE(taken, wanted);
        } else {
            QCOMPARE(QByteArrayList{outcome.toUtf8()}, expected);
            QVERIFY(accepted.isEmpty());
            // Why, in words: over the dialog for a press refused, under the rows for text
            // that names nothing.
            if (outcome == u"-")
                QVERIFY(!ChooserDriver::note(panel).isEmpty());
            else
                QVERIFY(!ChooserDriver::takeRefusal().isEmpty());
            QVERIFY(ChooserDriver::cancel(chooser));
        }

        // Acted on as the tool would: exactly what was handed over changes, the look-alikes
        // beside the names that are not text never do.
        const QList<QByteArray> changed = actOn(chosen);
        QCOMPARE(changed.size(), chosen.size());
        const TreeState after = stateOf(base);
        QList<QByteArray> differ;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) != it.value())
                differ << it.key();
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!after.contains(it.key()))
                differ << it.key();
        }
        std::sort(differ.begin(), differ.end());
        QList<QByteArray> acted = changed;
        std::sort(acted.begin(), acted.end());
        QCOMPARE(differ, acted);
        QCOMPARE(after.value(base + "/Docs/" + kMovLookAlike), QByteArray("look-alike"));
        QCOMPARE(after.value(base + "/Docs/" + kDirLookAlike + "/inside.txt"),
                 QByteArray("look-alike folder"));
        QVERIFY(!after.contains(base + "/Docs/" + kDirLookAlike + "/acted-on"));
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // Hidden items are listed on request, from the "Show hidden" switch or Ctrl+H wherever the
    // keyboard is in the dialog, and the folder shown stays; a hidden row can then be taken.
    void hiddenItemsOnRequest()
    {
        TempHome home;
        const QByteArray base = makeTree(home);
        QVERIFY(!base.isEmpty());
        const QString projects = QFile::decodeName(base) + QStringLiteral("/Projects");
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        chooser->setMode(FileChooser::Mode::Folder);
        chooser->setCurrentFolder(QUrl::fromLocalFile(projects));
        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        auto *hidden = panel->findChild<QCheckBox *>(QStringLiteral("showHiddenSwitch"));
        QVERIFY(hidden);
        QVERIFY(!hidden->isChecked());
        const QString dot = QStringLiteral(".hidden-dir");
        QVERIFY(ChooserDriver::goTo(panel, projects, {QStringLiteral("alpha-junk")}));
        QCOMPARE(ChooserDriver::rowsShowing(panel, dot), 0);

        // Ctrl+H with the keyboard on the rows, then in the path field.
        ChooserDriver::rows(panel)->setFocus(Qt::TabFocusReason);
        ChooserDriver::pressKey(panel, Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(hidden->isChecked());
        QVERIFY(ChooserDriver::goTo(panel, projects, {dot}));
        auto *path = panel->findChild<QLineEdit *>(QStringLiteral("pathEdit"));
        path->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(path->hasFocus());
        ChooserDriver::pressKey(panel, Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(!hidden->isChecked());
        QVERIFY(ChooserDriver::goTo(panel, projects, {QStringLiteral("alpha-junk")}));
        QCOMPARE(ChooserDriver::rowsShowing(panel, dot), 0);
        QCOMPARE(ChooserDriver::pathField(panel), projects);

        // The switch itself, clicked.
        QTest::mouseClick(hidden, Qt::LeftButton, {}, QPoint(8, hidden->height() / 2));
        QTRY_VERIFY(hidden->isChecked());
        QVERIFY(ChooserDriver::goTo(panel, projects, {dot}));
        QVERIFY(QDir().mkpath(ScreenHarness::screensDir()));
        QVERIFY(panel->grab().save(ScreenHarness::screensDir() + "/file-chooser-hidden.png"));
        QSignalSpy accepted(chooser, &FileChooser::accepted);
        QVERIFY(ChooserDriver::clickRow(panel, dot));
        QVERIFY(ChooserDriver::pressAccept(panel));
        QTRY_COMPARE(accepted.size(), 1);
        QCOMPARE(NativePath::fromUrl(chooser->chosenUrl()), base + "/Projects/.hidden-dir");
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // Save: the name it proposes is in the field, a typed name is taken in the folder shown,
    // and a name with a typed suffix missing gets the default one.
    void savesUnderTheNameShown()
    {
        TempHome home;
        const QString folder = home.mkdir(QStringLiteral("Reports"));
        home.write(QStringLiteral("Reports/Zeta.md"), "other");
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        chooser->setMode(FileChooser::Mode::Save);
        chooser->setCurrentFolder(QUrl::fromLocalFile(folder));
        chooser->setFileName(QStringLiteral("privacy-report.md"));
        chooser->setDefaultSuffix(QStringLiteral("md"));
        QSignalSpy accepted(chooser, &FileChooser::accepted);

        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        QCOMPARE(ChooserDriver::nameField(panel), QStringLiteral("privacy-report.md"));
        QVERIFY(
            !KitFixture::savePng(scene.shown.window.get(), QStringLiteral("file-chooser-opener"))
                 .isEmpty());
        QVERIFY(panel->grab().save(ScreenHarness::screensDir() + "/file-chooser-save.png"));
        QVERIFY(ChooserDriver::save(chooser, folder, QStringLiteral("alpha")));
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(NativePath::fromUrl(chooser->chosenUrl()),
                 QFile::encodeName(folder + QStringLiteral("/alpha.md")));
        // Nothing is written by choosing.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/alpha.md")));
        QCOMPARE(QFile(folder + QStringLiteral("/Zeta.md")).size(), 5);
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // Whatever name a tool proposes, the dialog shows one it takes: what it would refuse (U+FFFD,
    // a "/") is replaced, and the name shown is the one saved under.
    void proposesOnlyWhatItTakes()
    {
        TempHome home;
        const QString folder = home.mkdir(QStringLiteral("Reports"));
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        chooser->setMode(FileChooser::Mode::Save);
        chooser->setCurrentFolder(QUrl::fromLocalFile(folder));
        chooser->setFileName(QStringLiteral("caf\uFFFD/Tools-files.md"));
        QSignalSpy accepted(chooser, &FileChooser::accepted);
        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::goTo(panel, folder));
        QCOMPARE(ChooserDriver::nameField(panel), QStringLiteral("caf--Tools-files.md"));
        QTRY_VERIFY(!panel->isJudging() && ChooserDriver::acceptEnabled(panel));
        QCOMPARE(ChooserDriver::note(panel), QString());
        QVERIFY(ChooserDriver::pressAccept(panel));
        QTRY_COMPARE(accepted.size(), 1);
        QCOMPARE(NativePath::fromUrl(chooser->chosenUrl()),
                 QFile::encodeName(folder + QStringLiteral("/caf--Tools-files.md")));
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // A name that looks like markup reads as written: in its row's tooltip, and in the question
    // before it is replaced.
    void markupNamesReadAsWritten()
    {
        TempHome home;
        const QString folder = home.mkdir(QStringLiteral("Markup"));
        const QString name = QStringLiteral("<h1>Heading<br>second line.md");
        home.write(QStringLiteral("Markup/") + name, "x");
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        chooser->setMode(FileChooser::Mode::Save);
        chooser->setCurrentFolder(QUrl::fromLocalFile(folder));
        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::goTo(panel, folder, {name}));
        const QAbstractItemModel *rows = ChooserDriver::rows(panel)->model();
        const QModelIndexList row =
            rows->match(rows->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        QCOMPARE(row.size(), 1);
        const QString tip = row.constFirst().data(Qt::ToolTipRole).toString();
        QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), name);

        QVERIFY(ChooserDriver::typeName(panel, name));
        QVERIFY(ChooserDriver::pressAccept(panel));
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = panel->findChild<QMessageBox *>(QStringLiteral("chooserReplace"))));
        QCOMPARE(question->textFormat(), Qt::PlainText);
        QVERIFY2(question->text().contains(name), qPrintable(question->text()));
        QVERIFY(ChooserDriver::answerReplace(false));
        QVERIFY(ChooserDriver::cancel(chooser));
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // A folder of 60,000 files, under the stall watchdog: the dialog lists all of them without
    // holding the window, and Cancel, pressed while it still reads or shows them, closes it at
    // once.
    void bigFolderNeverHoldsTheWindow()
    {
        TempHome home;
        const QString big = home.mkdir(QStringLiteral("big"));
        const QByteArray bigBytes = QFile::encodeName(big);
        for (int i = 0; i < 60000; ++i) {
            const QByteArray name = bigBytes + "/file-" + QByteArray::number(i) + ".log";
            QFile(QFile::decodeName(name)).open(QIODevice::WriteOnly);
        }
        ChooserScene scene(QSize(980, 640));
        FileChooser *chooser = scene.chooser();
        chooser->setMode(FileChooser::Mode::File);
        chooser->setCurrentFolder(QUrl::fromLocalFile(big));
        QSignalSpy rejected(chooser, &FileChooser::rejected);

        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::goTo(panel, big, {QStringLiteral("file-59999.log")}));
        QCOMPARE(ChooserDriver::rows(panel)->model()->rowCount(), 60000);
        QVERIFY(ChooserDriver::cancel(chooser));

        chooser->open();
        panel = qobject_cast<ChooserPanel *>(chooser->panel());
        QVERIFY(panel && panel->isListing());
        QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        // Answered in the same turn: nothing waits for the listing.
        QVERIFY(!chooser->isVisible());
        QCOMPARE(rejected.size(), 2);
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // At the largest text size the dialog grows with its text, within its window, and each
    // column is wide enough for its heading.
    void growsWithTheText()
    {
        TempHome home;
        home.write(QStringLiteral("tree/a-file-with-a-long-name.txt"), "x");
        AppSettings::instance()->setTextScale(4);
        ChooserScene scene(QSize(980, 640));
        FileChooser *chooser = scene.chooser();
        chooser->setMode(FileChooser::Mode::File);
        chooser->setCurrentFolder(QUrl::fromLocalFile(home.file(QStringLiteral("tree"))));
        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        AppSettings::instance()->setTextScale(0);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::goTo(panel, home.file(QStringLiteral("tree")),
                                    {QStringLiteral("a-file-with-a-long-name.txt")}));
        QVERIFY(panel->width() > FileChooser::kPanelSize.width());
        QVERIFY(panel->height() > FileChooser::kPanelSize.height());
        QVERIFY(panel->width() <= 980 && panel->height() <= 640);
        QHeaderView *header = qobject_cast<QTreeView *>(ChooserDriver::rows(panel))->header();
        const QFontMetrics metrics(header->font());
        for (int column = 0; column < header->count(); ++column) {
            const QString heading = header->model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) > metrics.horizontalAdvance(heading) + 8,
                     qPrintable(heading));
        }
        // And for what the row shows in it.
        const QAbstractItemModel *rows = header->model();
        const QFontMetrics rowMetrics(ChooserDriver::rows(panel)->font());
        for (int column = 0; column < header->count(); ++column) {
            const QString shown = rows->index(0, column).data().toString();
            QVERIFY2(header->sectionSize(column) > rowMetrics.horizontalAdvance(shown) + 8,
                     qPrintable(shown));
        }
        QVERIFY(panel->grab().save(ScreenHarness::screensDir() + "/file-chooser-huge-text.png"));
        QVERIFY(ChooserDriver::cancel(chooser));
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // What the note under the rows says of text typed keeps the dialog as it was, however long
    // the text and however few places it has to break a line: the note breaks it anywhere,
    // shows a few lines, and where it cuts gives the whole text in its tooltip. Typed into the
    // Folder field (judged as typed, and said again on Return; a path as long as a user
    // pastes) and into a save's name field.
    void noteKeepsTheDialogsSize_data()
    {
        QTest::addColumn<bool>("nameField"); // else the Folder field
        QTest::addColumn<int>("length");     // of the text typed, in bytes
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("pressReturn");
        QTest::newRow("a 200-character typo, typed") << false << 200 << false << false;
        QTest::newRow("a 200-character typo, gone to") << false << 200 << false << true;
        QTest::newRow("a path of 3,999 bytes, pasted and gone to") << false << 3999 << true << true;
        QTest::newRow("a save's name of 3,999 bytes") << true << 3999 << true << false;
    }
    void noteKeepsTheDialogsSize()
    {
        QFETCH(bool, nameField);
        QFETCH(int, length);
        QFETCH(bool, pasted);
        QFETCH(bool, pressReturn);

        TempHome home;
        QVERIFY(!makeTree(home).isEmpty());
        const QString projects = home.file(QStringLiteral("tree/Projects"));
        ChooserScene scene(QSize(980, 640));
        FileChooser *chooser = scene.chooser();
        chooser->setMode(nameField ? FileChooser::Mode::Save : FileChooser::Mode::Folder);
        chooser->setCurrentFolder(QUrl::fromLocalFile(projects));
        chooser->open();
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::goTo(panel, projects, {QStringLiteral("alpha-junk")}));
        const QSize before = panel->size();

        // Below the folder shown: its path, then names of 250 letters without a break, as far
        // as the length asks.
        QString typed = nameField ? QString() : projects + u'/';
        for (char letter = 'a'; typed.toUtf8().size() < length; ++letter)
            typed += QString(250, QLatin1Char(letter)) + u'/';
        typed.truncate(length);
        QCOMPARE(typed.toUtf8().size(), length);
        if (pasted) {
            auto *field = panel->findChild<QLineEdit *>(
                nameField ? QStringLiteral("fileNameEdit") : QStringLiteral("pathEdit"));
            QVERIFY(field);
            field->setFocus(Qt::ShortcutFocusReason);
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(field->text(), typed);
            if (pressReturn)
                ChooserDriver::pressKey(panel, Qt::Key_Return);
        } else {
            QVERIFY(ChooserDriver::typePath(panel, typed, pressReturn));
        }

        // Said, in full, with the button off; the dialog as it was. The first name typed that
        // is not there is named.
        const QString first = typed.mid(nameField ? 0 : projects.size() + 1).section(u'/', 0, 0);
        QTRY_VERIFY(!panel->isJudging() && !ChooserDriver::note(panel).isEmpty());
        QVERIFY(!ChooserDriver::acceptEnabled(panel));
        const QString said = ChooserDriver::note(panel);
        QVERIFY2(said.startsWith(QStringLiteral("Nothing named “") + projects + u'/' + first),
                 qPrintable(said.left(200)));
        scene.harness.settle(50);
        QCOMPARE(panel->size(), before);
        auto *note = panel->findChild<ChooserNote *>(QStringLiteral("statusNote"));
        QVERIFY(note);
        QVERIFY(note->width() <= panel->width());
        const QStringList lines = note->shownLines();
        QVERIFY(!lines.isEmpty() && lines.size() <= ChooserNote::kLines);
        for (const QString &line : lines)
            QVERIFY2(note->fontMetrics().horizontalAdvance(line) <= note->contentsRect().width(),
                     qPrintable(line));
        QVERIFY(note->height() >= lines.size() * note->fontMetrics().lineSpacing());
        if (note->isCut()) {
            QCOMPARE(QTextDocumentFragment::fromHtml(note->toolTip()).toPlainText(), said);
            // The sentence's end is read.
            QVERIFY2(lines.constLast().endsWith(QStringLiteral("Check the path.")),
                     qPrintable(lines.constLast()));
        } else {
            QCOMPARE(lines.join(QString()), said);
            QCOMPARE(note->toolTip(), QString());
        }
        // The buttons stay inside the dialog.
        auto *cancel = panel->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(cancel);
        QVERIFY(panel->rect().contains(QRect(cancel->mapTo(panel, QPoint(0, 0)), cancel->size())));
        QVERIFY(QDir().mkpath(ScreenHarness::screensDir()));
        QVERIFY(panel->grab().save(ScreenHarness::screensDir() + "/file-chooser-long-note-" +
                                   QString::number(length) + ".png"));
        QVERIFY(ChooserDriver::cancel(chooser));
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }

    // A chooser opened from a button reached with Tab: closed with Escape, it answers
    // "cancelled", and the button shows its keyboard ring again at once, not after the next
    // Tab. Opened with the mouse, no ring appears.
    void escapeGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("opened with Space after Tab") << true;
        QTest::newRow("opened with a click") << false;
    }
    void escapeGivesTheKeyboardBack()
    {
        QFETCH(bool, byKeyboard);
        TempHome home;
        ChooserScene scene;
        FileChooser *chooser = scene.chooser();
        QQuickItem *opener = scene.opener();
        QQuickWindow *window = scene.shown.window.get();
        QSignalSpy rejected(chooser, &FileChooser::rejected);
        if (byKeyboard) {
            QTest::keyClick(window, Qt::Key_Tab);
            QTRY_VERIFY(opener->property("visualFocus").toBool());
            QTest::keyClick(window, Qt::Key_Space);
        } else {
            QVERIFY(ScreenQuery::clickItem(window, opener));
        }
        QVERIFY(ChooserDriver::cancel(chooser));
        QCOMPARE(rejected.size(), 1);
        QTRY_VERIFY(window->isActive());
        auto ring = ScreenQuery::findItem(opener, QStringLiteral("focusRing"));
        QVERIFY(ring);
        if (byKeyboard) {
            QTRY_COMPARE(window->activeFocusItem(), opener);
            QTRY_VERIFY(ring->isVisible());
        } else {
            scene.harness.settle(50);
            QVERIFY(!ring->isVisible());
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(scene.harness);
    }
};

QTEST_MAIN(TestFileChooser)
#include "tst_FileChooser.moc"
