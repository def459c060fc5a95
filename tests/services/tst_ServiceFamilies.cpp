#include "SourceScan.h"

#include <QHash>
#include <QRegularExpression>
#include <QtTest>

// src/services/ is split into families, one folder each, and the families form layers as the
// rest of the tree does: a family includes only families of a lower layer, never one of its
// own layer or above it (text and threads include no other family; files include no decoding).
// Headers are included by their bare names (every family's folder is on the include path), so
// nothing but this rule keeps a low family from reaching up: it reads every include of every
// file in src/services/, and every file there must lie in a family's folder.
namespace {

struct Family
{
    QString folder;
    int layer = 0;      // a family includes only families of a lower layer
    QString mainHeader; // opens with the line that says what the family is for
};

// Bottom first.
const QList<Family> &families()
{
    static const QList<Family> list = {
        {QStringLiteral("text"), 0, QStringLiteral("VisibleText.h")},
        {QStringLiteral("threads"), 0, QStringLiteral("Continuation.h")},
        {QStringLiteral("places"), 0, QStringLiteral("HomeFolder.h")},
        {QStringLiteral("settings"), 0, QStringLiteral("SettingsStore.h")},
        {QStringLiteral("children"), 1, QStringLiteral("Shell.h")},
        {QStringLiteral("files"), 2, QStringLiteral("Files.h")},
        {QStringLiteral("databases"), 3, QStringLiteral("SQLite.h")},
        {QStringLiteral("plists"), 3, QStringLiteral("Plist.h")},
        {QStringLiteral("decoding"), 3, QStringLiteral("OutsideDecode.h")},
        {QStringLiteral("documents"), 4, QStringLiteral("ReportText.h")},
    };
    return list;
}

// Files that may lie at the top of src/services/, in no family. They stand above every family:
// they may include any of them, and no family includes them.
const QStringList kTopFiles = {};

const Family *familyOf(const QString &path)
{
    const QString folder = path.section(u'/', 0, 0);
    if (!path.contains(u'/'))
        return nullptr;
    for (const Family &family : families()) {
        if (family.folder == folder)
            return &family;
    }
    return nullptr;
}

// What breaks the rule in sources (path relative to src/services/, whole text), as "path: why"
// or "path:line: text: why". Text after "//" is not read.
QStringList familyFaults(const QList<QPair<QString, QString>> &sources, const QStringList &topFiles)
{
    QStringList found;
    // Where each header is, by the name it is included by.
    QHash<QString, QString> headerAt;
    for (const auto &source : sources) {
        const QString &path = source.first;
        if (!path.endsWith(QStringLiteral(".h")))
            continue;
        const QString name = path.section(u'/', -1);
        if (headerAt.contains(name)) {
            found << QStringLiteral("%1: also at %2; a header is included by its name alone")
                         .arg(path, headerAt.value(name));
            continue;
        }
        headerAt.insert(name, path);
    }

    static const QRegularExpression include(
        QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
    for (const auto &[path, text] : sources) {
        const Family *own = familyOf(path);
        const bool top = !path.contains(u'/') && topFiles.contains(path);
        if (!own && !top) {
            found << QStringLiteral("%1: in no family (a folder the rule names)").arg(path);
            continue;
        }
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString code = lines.at(i).section(QStringLiteral("//"), 0, 0);
            const QRegularExpressionMatch match = include.match(code);
            if (!match.hasMatch())
                continue;
            const QString header = headerAt.value(match.captured(1).section(u'/', -1));
            if (header.isEmpty() || top)
                continue; // not one of ours, or a top file, which may include any family
            const Family *theirs = familyOf(header);
            QString why;
            if (!theirs)
                why = QStringLiteral("%1 includes %2, which no family includes")
                          .arg(own->folder, header);
            else if (theirs != own && theirs->layer >= own->layer)
                why = QStringLiteral("%1 includes %2, which is not below it")
                          .arg(own->folder, theirs->folder);
            if (!why.isEmpty())
                found << QStringLiteral("%1:%2: %3: %4")
                             .arg(path, QString::number(i + 1), code.trimmed(), why);
        }
    }
    found.sort();
    return found;
}

using Sources = QList<QPair<QString, QString>>;

} // namespace

class TestServiceFamilies : public QObject
{
    Q_OBJECT

private slots:
    void theRuleSeesEveryFault_data()
    {
        QTest::addColumn<Sources>("sources");
        QTest::addColumn<QStringList>("topFiles");
        QTest::addColumn<QStringList>("faults");
        const QPair<QString, QString> shell{"children/Shell.h", ""};
        const QPair<QString, QString> decode{"decoding/OutsideDecode.h", ""};
        const QPair<QString, QString> plist{"plists/Plist.h", ""};
        const QString above =
            "files/Files.cpp:2: %1: files includes decoding, which is not below it";

        QTest::newRow("a family below")
            << Sources{shell, {"files/Files.cpp", "\n#include \"Shell.h\"\n"}} << QStringList()
            << QStringList();
        QTest::newRow("its own family")
            << Sources{{"files/Files.h", ""}, {"files/Files.cpp", "#include \"Files.h\""}}
            << QStringList() << QStringList();
        QTest::newRow("a helper's folder inside a family")
            << Sources{{"threads/WorkPool.h", ""},
                       {"children/helper/ToolGuard.cpp", "#include \"WorkPool.h\""}}
            << QStringList() << QStringList();
        QTest::newRow("a family above")
            << Sources{decode, {"files/Files.cpp", "\n#include \"OutsideDecode.h\"\n"}}
            << QStringList() << QStringList{above.arg("#include \"OutsideDecode.h\"")};
        QTest::newRow("spaces in the directive")
            << Sources{decode, {"files/Files.cpp", "\n  #  include   \"OutsideDecode.h\"\n"}}
            << QStringList() << QStringList{above.arg("#  include   \"OutsideDecode.h\"")};
        QTest::newRow("in angle brackets")
            << Sources{decode, {"files/Files.cpp", "\n#include <OutsideDecode.h>"}} << QStringList()
            << QStringList{above.arg("#include <OutsideDecode.h>")};
        QTest::newRow("named with its folder")
            << Sources{decode, {"files/Files.cpp", "\n#include \"decoding/OutsideDecode.h\""}}
            << QStringList() << QStringList{above.arg("#include \"decoding/OutsideDecode.h\"")};
        QTest::newRow("a family of the same layer")
            << Sources{plist, {"decoding/ImageMeta.cpp", "#include \"Plist.h\""}} << QStringList()
            << QStringList{"decoding/ImageMeta.cpp:1: #include \"Plist.h\": decoding includes "
                           "plists, which is not below it"};
        QTest::newRow("commented out")
            << Sources{decode, {"files/Files.cpp", "// #include \"OutsideDecode.h\""}}
            << QStringList() << QStringList();
        QTest::newRow("a header that is not ours")
            << Sources{{"files/Files.cpp", "#include <QString>\n#include \"sqlite3.h\""}}
            << QStringList() << QStringList();
        QTest::newRow("a file at the top")
            << Sources{{"Loose.cpp", ""}} << QStringList()
            << QStringList{"Loose.cpp: in no family (a folder the rule names)"};
        QTest::newRow("a folder that is no family")
            << Sources{{"misc/Loose.h", ""}} << QStringList()
            << QStringList{"misc/Loose.h: in no family (a folder the rule names)"};
        QTest::newRow("a top file the rule lists, including any family")
            << Sources{decode, {"Umbrella.h", "#include \"OutsideDecode.h\""}}
            << QStringList{"Umbrella.h"} << QStringList();
        QTest::newRow("a family including a top file")
            << Sources{{"Umbrella.h", ""}, {"text/Numbers.cpp", "#include \"Umbrella.h\""}}
            << QStringList{"Umbrella.h"}
            << QStringList{"text/Numbers.cpp:1: #include \"Umbrella.h\": text includes "
                           "Umbrella.h, which no family includes"};
        QTest::newRow("one name in two families")
            << Sources{{"files/Names.h", ""}, {"text/Names.h", ""}} << QStringList()
            << QStringList{"text/Names.h: also at files/Names.h; a header is included by its "
                           "name alone"};
    }

    void theRuleSeesEveryFault()
    {
        QFETCH(Sources, sources);
        QFETCH(QStringList, topFiles);
        QFETCH(QStringList, faults);
        QCOMPARE(familyFaults(sources, topFiles), faults);
    }

    void everyFamilyIncludesOnlyThoseBelowIt()
    {
        Sources services;
        for (const auto &[path, text] : appSources({QStringLiteral("*")})) {
            if (path.startsWith(QStringLiteral("services/")))
                services.append({path.mid(9), text});
        }
        // The rule is read where the sources are.
        QVERIFY(services.size() > 100);
        QStringList faults = familyFaults(services, kTopFiles);
        for (QString &fault : faults)
            fault.prepend(QStringLiteral("src/services/"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A newcomer opening a family's folder reads first what it is for.
    void everyFamilySaysWhatItIsFor()
    {
        for (const Family &family : families()) {
            const QString path = QStringLiteral(KORVANE_TESTS_DIR "/../src/services/") +
                                 family.folder + u'/' + family.mainHeader;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly),
                     qPrintable(path + QStringLiteral(": can't be read")));
            QString first;
            while (!file.atEnd() && first.isEmpty()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line != u"#pragma once")
                    first = line;
            }
            const QString opening = QStringLiteral("// The %1 family: ").arg(family.folder);
            QVERIFY2(first.startsWith(opening) && first.size() > opening.size(),
                     qPrintable(QStringLiteral("%1 opens with \"%2\", not with \"%3…\"")
                                    .arg(path, first, opening)));
        }
    }
};

QTEST_GUILESS_MAIN(TestServiceFamilies)
#include "tst_ServiceFamilies.moc"
