#include "ChooserChoice.h"
#include "DeviceModel.h"
#include "GatheredMedia.h"
#include "LogTableExport.h"
#include "NativePath.h"
#include "ReportText.h"
#include "SourceScan.h"
#include "TextFileSaver.h"

#include <QtTest>

#include <cerrno>

namespace {

using ChooserChoice::Found;
using ChooserChoice::Mode;
using ChooserChoice::Row;

// A disk of a few paths: /h/Docs/{a.txt, caf\xE9.mov, caf\xEF\xBF\xBDE9.mov, sub/}, /h/x.
const QByteArray kNotText("caf\xE9.mov");
const QByteArray kLookAlike("caf\xEF\xBF\xBD"
                            "E9.mov");

Found onDisk(const QByteArray &path)
{
    static const QHash<QByteArray, bool> there{{"/h", true},
                                               {"/h/x", true},
                                               {"/h/Docs", true},
                                               {"/h/Docs/sub", true},
                                               {"/h/Docs/a.txt", false},
                                               {"/h/Docs/" + kNotText, false},
                                               {"/h/Docs/" + kLookAlike, false}};
    const auto at = there.constFind(path);
    if (at == there.cend())
        return {false, false, ENOENT};
    return {true, at.value(), 0};
}

Row row(const QByteArray &name, const QString &shown, bool isDir = false)
{
    return {name, shown, isDir};
}

} // namespace

class TestChooserChoice : public QObject
{
    Q_OBJECT

private slots:
    // One answer from the rows highlighted and a field's text where it says other than the
    // rows: typed text is taken only when it names something there, a row only by its bytes,
    // the folder shown only when nothing is typed or highlighted. expected: paths taken, or
    // "enter:<folder>", or "refused" (on a press) or "off" (the button off, text typed).
    void decides_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("folderField"); // "=" the folder shown
        QTest::addColumn<QString>("nameField");   // "=" what the rows say
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QByteArrayList>("expected");

        const QString shownNotText = NativePath::shown('/' + kNotText).mid(1);
        const QString shownLookAlike = NativePath::shown('/' + kLookAlike).mid(1);
        const QList<Row> both{row(kNotText, shownNotText), row("a.txt", QStringLiteral("a.txt"))};
        const auto add = [](const char *name, Mode mode, const QString &folder,
                            const QString &typed, const QList<Row> &rows,
                            const QByteArrayList &expected) {
            QTest::newRow(name) << int(mode) << folder << typed << rows << expected;
        };
        add("folder: nothing typed or highlighted, the folder shown", Mode::Folder, "=", "", {},
            {"/h/Docs"});
        add("folder: the field emptied, the folder shown", Mode::Folder, "", "", {}, {"/h/Docs"});
        add("folder: the folder shown typed again with a slash", Mode::Folder, "/h/Docs/", "", {},
            {"/h/Docs"});
        add("folder: a row highlighted", Mode::Folder, "=", "", {row("sub", "sub", true)},
            {"/h/Docs/sub"});
        add("folder: a typo, never the folder shown", Mode::Folder, "/h/Dcos", "", {}, {"off"});
        add("folder: a typo beside a highlighted row", Mode::Folder, "sbu", "",
            {row("sub", "sub", true)}, {"off"});
        add("folder: another folder typed is opened first", Mode::Folder, "~/x", "", {},
            {"enter:/h/x"});
        add("folder: a file typed", Mode::Folder, "a.txt", "", {}, {"off"});
        add("folder: escaped text typed is never read as bytes", Mode::Folder,
            "/h/Docs/" + shownNotText, "", {}, {"off"});
        add("files: several rows, a name not text first", Mode::Files, "=", "=", both,
            {"/h/Docs/" + kNotText, "/h/Docs/a.txt"});
        add("files: a row's shown text left in the name field is never read as bytes", Mode::Files,
            "=", shownNotText, both, {"off"});
        add("files: the look-alike row, by its bytes", Mode::Files, "=", "=",
            {row(kLookAlike, shownLookAlike)}, {"/h/Docs/" + kLookAlike});
        add("files: a name typed over the rows", Mode::Files, "=", "a.txt",
            {row(kNotText, shownNotText)}, {"/h/Docs/a.txt"});
        add("files: a typo typed over the rows", Mode::Files, "=", "b.txt", {row("a.txt", "a.txt")},
            {"off"});
        add("files: the escaped text of a row typed", Mode::Files, "=", shownNotText, {}, {"off"});
        add("files: a file path typed in the folder field", Mode::Files, "/h/Docs/a.txt", "", {},
            {"/h/Docs/a.txt"});
        add("files: a folder row alone is opened", Mode::Files, "=", "", {row("sub", "sub", true)},
            {"enter:/h/Docs/sub"});
        add("files: a folder among files is refused", Mode::Files, "=", "=",
            {row("sub", "sub", true), row("a.txt", "a.txt")}, {"refused"});
        add("files: nothing", Mode::Files, "=", "", {}, {"refused"});
        add("save: a new name in the folder shown", Mode::Save, "=", "report", {},
            {"/h/Docs/report.md"});
        add("save: a new name in a folder typed", Mode::Save, "=", "~/x/report.md", {},
            {"/h/x/report.md"});
        add("save: a new name in a folder that is not there", Mode::Save, "=", "~/Reprts/report.md",
            {}, {"off"});
        add("save: a typo in the folder field, never the folder shown", Mode::Save, "~/Reprts",
            "report.md", {}, {"off"});
        add("save: a folder typed as the name is opened", Mode::Save, "=", "sub", {},
            {"enter:/h/Docs/sub"});
        add("save: a file row, by its bytes", Mode::Save, "=", "=", {row(kNotText, shownNotText)},
            {"/h/Docs/" + kNotText});
    }

    void decides()
    {
        QFETCH(int, mode);
        QFETCH(QString, folderField);
        QFETCH(QString, nameField);
        QFETCH(QList<Row>, rows);
        QFETCH(QByteArrayList, expected);

        ChooserChoice::Input in;
        in.mode = Mode(mode);
        in.folder = "/h/Docs";
        in.home = "/h";
        in.rows = rows;
        in.folderField = folderField == u"=" ? ChooserChoice::folderText(in.folder) : folderField;
        in.nameField = nameField == u"=" ? ChooserChoice::rowsSay(rows) : nameField;
        in.defaultSuffix = QStringLiteral("md");
        in.takesAnyName = true;
        QList<QByteArray> asked;
        const ChooserChoice::Answer answer =
            ChooserChoice::decide(in, [&asked](const QByteArray &path) {
                asked << path;
                return onDisk(path);
            });
        // The disk is asked only about text typed.
        if (!ChooserChoice::readsTyping(in))
            QCOMPARE(asked, QList<QByteArray>());

        QByteArrayList got = answer.paths;
        if (!answer.enter.isEmpty())
            got = {"enter:" + answer.enter};
        else if (answer.typedRefused)
            got = {"off"};
        else if (!answer.refusal.isEmpty())
            got = {"refused"};
        QCOMPARE(got, expected);
        // Whatever is refused says why.
        QCOMPARE(answer.refusal.isEmpty(),
                 got != QByteArrayList{"off"} && got != QByteArrayList{"refused"});
    }

    // Every name the app proposes in a save is one the chooser takes as it is, whatever the
    // outside text it is made from holds: typed into the name field of a save in a folder that
    // is there, it is taken as that file of that folder, by the bytes that read back as it.
    void proposedNamesAreTaken_data()
    {
        QTest::addColumn<QString>("proposed");
        const QList<std::pair<const char *, QString>> texts{
            {"a plain name", QStringLiteral("Calculator")},
            {"U+FFFD", QStringLiteral("caf\uFFFD")},
            {"U+FFFD as a listed name shows it", QStringLiteral("caf\uFFFDE9.mov")},
            {"a path", QStringLiteral("../../etc/x")},
            {"a slash alone", QStringLiteral("/")},
            {"a backslash and a line break", QStringLiteral("a\\b\nc")},
            {"a NUL", QStringLiteral("a") + QChar(0) + QLatin1String("b.txt")},
            {"dots", QStringLiteral("..")},
            {"the home folder", QStringLiteral("~")},
            {"blanks", QStringLiteral("   ")},
            {"a surrogate without its pair", QStringLiteral("x") + QChar(0xD800)},
            {"far too long", QString(300, u'\u00E9') + QLatin1String(".jpeg")},
        };
        const QList<std::pair<const char *, std::function<QString(const QString &)>>> proposers{
            {"an app's file list", [](const QString &t) {
                 return ReportText::proposedFileName(t, QStringLiteral("-files.md"),
                                                     QStringLiteral("app"));
             }},
            {"a table's export", [](const QString &t) {
                 return LogTableExport::suggestedName(t, QStringLiteral("csv"));
             }},
            {"a phone file's copy", [](const QString &t) { return GatheredMedia::copyName(t); }},
            {"recovered text", [](const QString &t) { return TextFileSaver::recoveredName(t); }},
            {"the chooser's own", [](const QString &t) { return ReportText::proposedName(t); }},
        };
        for (const auto &[who, propose] : proposers)
            for (const auto &[what, text] : texts)
                QTest::addRow("%s: %s", who, what) << propose(text);
    }
    void proposedNamesAreTaken()
    {
        QFETCH(QString, proposed);
        QVERIFY(!proposed.isEmpty());
        const QByteArray bytes = QFile::encodeName(proposed);
        QCOMPARE(QFile::decodeName(bytes), proposed);
        ChooserChoice::Input in;
        in.mode = Mode::Save;
        in.folder = "/h/Docs";
        in.home = "/h";
        in.folderField = ChooserChoice::folderText(in.folder);
        in.nameField = proposed;
        const ChooserChoice::Answer answer = ChooserChoice::decide(in, onDisk);
        QVERIFY2(answer.refusal.isEmpty(), qPrintable(answer.refusal));
        QCOMPARE(answer.enter, QByteArray());
        QCOMPARE(answer.paths, QList<QByteArray>{"/h/Docs/" + bytes});
    }

    // A tool of text names takes no name that is not text, whichever way it was reached.
    void textToolRefusesBytes()
    {
        ChooserChoice::Input in;
        in.mode = Mode::Files;
        in.folder = "/h/Docs";
        in.home = "/h";
        in.rows = {row(kNotText, QStringLiteral("caf\uFFFDE9.mov"))};
        in.nameField = ChooserChoice::rowsSay(in.rows);
        const ChooserChoice::Answer answer = ChooserChoice::decide(in, onDisk);
        QVERIFY(answer.paths.isEmpty());
        QVERIFY(answer.refusal.contains(u"can't be shown as text"));
    }

    // Text becomes a path's bytes in one place of the chooser, where U+FFFD (a name shown
    // escaped) is refused: anywhere else, a row's or a field's text read back as bytes names
    // the look-alike. The home folder's own path is the one text taken as it is.
    void textBecomesBytesInOnePlace()
    {
        static const QRegularExpression encoded(
            QStringLiteral("\\bencodeName\\s*\\((?!\\s*homeFolder\\(\\))"));
        const QStringList faults = sourceLinesMatching(
            {QStringLiteral("*Chooser*.cpp"), QStringLiteral("FolderListing.cpp"),
             QStringLiteral("FolderRowsModel.cpp")},
            encoded, {QStringLiteral("ui/ChooserChoice.cpp")});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestChooserChoice)
#include "tst_ChooserChoice.moc"
