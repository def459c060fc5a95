#include "SourceScan.h"

#include <QtTest>

// On Qt 6.4 the engine's loader thread, compiling a file in the background, frees compiled
// files whose only holder is its type cache while the GUI thread's garbage collector walks them
// (a crash in the collector). A component compiled from a file and let go leaves its file to
// the cache alone, so every component the app compiles from a URL at run time is the one the
// engine holds for its life (HeldComponents, which ScreenLoader uses). Named here, wherever it
// is written: a Loader given a file (its "source:", "setSource(", its source set by its id),
// Qt.createComponent, and in C++ a QQmlComponent made from or loaded with a file or URL.
// Held over every source of the app, so a new one can't slip past.
class TestFileComponentsAreHeld : public QObject
{
    Q_OBJECT

    // The text with comments and the insides of strings made spaces, lines kept, so that braces
    // and words in them count for nothing.
    static QString blankedText(QString text)
    {
        const qsizetype size = text.size();
        auto blank = [&](qsizetype i) {
            if (text.at(i) != u'\n')
                text[i] = u' ';
        };
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = text.at(i);
            const QChar next = i + 1 < size ? text.at(i + 1) : QChar();
            if (c == u'/' && next == u'/') {
                for (; i < size && text.at(i) != u'\n'; ++i)
                    blank(i);
            } else if (c == u'/' && next == u'*') {
                for (; i < size && !(text.at(i) == u'*' && i + 1 < size && text.at(i + 1) == u'/');
                     ++i)
                    blank(i);
                for (int end = 0; end < 2 && i < size; ++end, ++i)
                    blank(i);
                --i;
            } else if (c == u'"' || c == u'\'' || c == u'`') {
                for (++i; i < size && text.at(i) != c; ++i) {
                    if (text.at(i) == u'\\' && i + 1 < size)
                        blank(i++);
                    blank(i);
                }
            }
        }
        return text;
    }

    // Where the bracket opened at open closes (the text's end when it never does).
    static qsizetype closingOf(const QString &text, qsizetype open)
    {
        const QChar opening = text.at(open);
        const QChar closing = opening == u'{' ? u'}' : opening == u'(' ? u')' : u']';
        int depth = 0;
        for (qsizetype i = open; i < text.size(); ++i) {
            if (text.at(i) == opening)
                ++depth;
            else if (text.at(i) == closing && --depth == 0)
                return i;
        }
        return text.size();
    }

    static int lineAt(const QString &text, qsizetype at)
    {
        return int(text.first(at).count(u'\n')) + 1;
    }

    // The places in a QML or JavaScript file that compile a component from a file.
    static QList<int> qmlFaults(const QString &text)
    {
        static const QRegularExpression anywhere(
            QStringLiteral("\\bQt\\s*\\.\\s*createComponent\\s*\\(|\\.\\s*setSource\\s*\\("));
        static const QRegularExpression loader(QStringLiteral("(?<![\\w.])Loader\\s*\\{"));
        static const QRegularExpression ownBinding(
            QStringLiteral("\\G\\s*(source|id)\\s*:\\s*(\\w*)"));
        QList<int> found;
        for (const auto &match : anywhere.globalMatch(text))
            found << lineAt(text, match.capturedStart());
        for (const auto &match : loader.globalMatch(text)) {
            const qsizetype open = match.capturedEnd() - 1;
            const qsizetype end = closingOf(text, open);
            int depth = 0;
            for (qsizetype i = open + 1; i < end; ++i) {
                const QChar c = text.at(i);
                if (c == u'{' || c == u'(' || c == u'[') {
                    ++depth;
                    continue;
                }
                if (c == u'}' || c == u')' || c == u']') {
                    --depth;
                    continue;
                }
                // A binding of the Loader's own starts a statement at its own level.
                if (depth != 0 || !(c == u'\n' || c == u';' || i == open + 1))
                    continue;
                const auto binding = ownBinding.match(
                    text, c == u'\n' || c == u';' ? i + 1 : i, QRegularExpression::NormalMatch,
                    QRegularExpression::AnchorAtOffsetMatchOption);
                if (!binding.hasMatch())
                    continue;
                if (binding.captured(1) == u"source") {
                    found << lineAt(text, binding.capturedStart(1));
                } else if (!binding.captured(2).isEmpty()) {
                    const QRegularExpression setById(
                        QStringLiteral("\\b%1\\s*\\.\\s*source\\s*=(?!=)")
                            .arg(binding.captured(2)));
                    for (const auto &set : setById.globalMatch(text))
                        found << lineAt(text, set.capturedStart());
                }
            }
        }
        return found;
    }

    // The places in a C++ file that make a QQmlComponent from a file or URL, or load one.
    static QList<int> cppFaults(const QString &text)
    {
        static const QRegularExpression load(QStringLiteral("\\bloadUrl\\s*\\("));
        // Its constructor: a named one, a temporary, one made by new or make_unique.
        static const QRegularExpression made(
            QStringLiteral("\\bQQmlComponent\\s*(?:>\\s*)?(?:[A-Za-z_]\\w*\\s*)?(?=[({])"));
        // An argument after the engine that is the component's parent, not a file.
        static const QRegularExpression parentOnly(
            QStringLiteral("^\\s*(this|nullptr|\\w*[pP]arent\\w*)\\s*$"));
        QList<int> found;
        for (const auto &match : load.globalMatch(text))
            found << lineAt(text, match.capturedStart());
        for (const auto &match : made.globalMatch(text)) {
            const qsizetype open = match.capturedEnd();
            const qsizetype end = closingOf(text, open);
            QStringList arguments;
            int depth = 0;
            qsizetype from = open + 1;
            for (qsizetype i = open + 1; i < end; ++i) {
                const QChar c = text.at(i);
                if (c == u'(' || c == u'{' || c == u'[' || c == u'<')
                    ++depth;
                else if (c == u')' || c == u'}' || c == u']' || c == u'>')
                    --depth;
                else if (c == u',' && depth == 0) {
                    arguments << text.sliced(from, i - from);
                    from = i + 1;
                }
            }
            if (end > from)
                arguments << text.sliced(from, end - from);
            if (arguments.size() >= 2 && !parentOnly.match(arguments.at(1)).hasMatch())
                found << lineAt(text, match.capturedStart());
        }
        return found;
    }

    // Every such place over the given files (path relative to src/, text), as "path:line".
    static QStringList faults(const QList<QPair<QString, QString>> &files)
    {
        QStringList found;
        for (const auto &[path, text] : files) {
            // The holder itself is where they are made.
            if (path.startsWith(QStringLiteral("ui/HeldComponents.")))
                continue;
            const QString blank = blankedText(text);
            const bool cpp =
                path.endsWith(QStringLiteral(".cpp")) || path.endsWith(QStringLiteral(".h"));
            for (int line : cpp ? cppFaults(blank) : qmlFaults(blank))
                found << QStringLiteral("%1:%2").arg(path).arg(line);
        }
        found.sort();
        found.removeDuplicates();
        return found;
    }

    // The places that make an object once a compile or an incubation finishes, later than
    // they asked: waiting on a component's statusChanged, an incubator, incubateObject. By
    // then the page that asked may be on its way out (dropped from the window, deleted later).
    // ScreenLoader is the one place that waits, and makes nothing once it is out of its page.
    static QStringList lateMakers(const QList<QPair<QString, QString>> &files)
    {
        static const QRegularExpression late(QStringLiteral(
            "\\bQQmlComponent\\s*::\\s*statusChanged\\b|\\bstatusChanged\\s*\\(\\s*QQmlComponent\\b"
            "|\\bQQmlIncubator\\b|\\bincubateObject\\s*\\("));
        QStringList found;
        for (const auto &[path, text] : files) {
            if (path.startsWith(QStringLiteral("app/window/ScreenLoader.")))
                continue;
            const QString blank = blankedText(text);
            for (const auto &match : late.globalMatch(blank))
                found << QStringLiteral("%1:%2").arg(path).arg(lineAt(blank, match.capturedStart()));
        }
        found.sort();
        found.removeDuplicates();
        return found;
    }

    // Every app source that can make a component or an object: QML, scripts and C++.
    static QList<QPair<QString, QString>> everySource()
    {
        return appSources({QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("*.mjs"),
                           QStringLiteral("*.cpp"), QStringLiteral("*.h")});
    }

private slots:
    void theRuleSeesAnObjectMadeLater()
    {
        // clang-format off
        const QString code = QStringLiteral(
            "connect(c, &QQmlComponent::statusChanged, this, [this] { make(); });\n"  // 1
            "connect(c, SIGNAL(statusChanged(QQmlComponent::Status)), this, SLOT(m()));\n" // 2
            "class Maker : public QQmlIncubator {};\n"                                 // 3
            "// connect(c, &QQmlComponent::statusChanged, ...)\n"                      // 4
            "connect(model, &Model::statusChanged, this, &View::update);\n");          // 5
        const QString screen = QStringLiteral(
            "Item {\n"                                                                 // 1
            "    Component.onCompleted: row.incubateObject(list, { a: 1 })\n"          // 2
            "    Text { text: \"incubateObject(\" }\n"                               // 3
            "}\n");
        // clang-format on
        QCOMPARE(lateMakers({{QStringLiteral("tool/Maker.cpp"), code},
                             {QStringLiteral("tool/Screen.qml"), screen},
                             {QStringLiteral("app/window/ScreenLoader.cpp"), code}}),
                 (QStringList{QStringLiteral("tool/Maker.cpp:1"),
                              QStringLiteral("tool/Maker.cpp:2"),
                              QStringLiteral("tool/Maker.cpp:3"),
                              QStringLiteral("tool/Screen.qml:2")}));
    }

    void onlyTheScreenLoaderMakesAnObjectLater()
    {
        const auto files = everySource();
        QVERIFY(!files.isEmpty());
        const QStringList found = lateMakers(files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void theRuleSeesAComponentMadeFromAFile()
    {
        // clang-format off
        const QString screen = QStringLiteral(
            "Item {\n"                                                                 // 1
            "    Loader { id: pane; source: \"Pane.qml\" }\n"                          // 2
            "    Loader {\n"                                                           // 3
            "        id: sheet\n"                                                      // 4
            "        asynchronous: true\n"                                             // 5
            "        sourceComponent: Item { property url source: \"a.png\" }\n"       // 6
            "    }\n"                                                                  // 7
            "    function show() { sheet.setSource(\"Sheet.qml\", { a: 1 }) }\n"       // 8
            "    function other() { sheet.source = Qt.resolvedUrl(\"Other.qml\") }\n"  // 9
            "    Image { source: \"icon.png\" }\n"                                     // 10
            "    ScreenLoader { source: \"Page.qml\"; arguments: {} }\n"               // 11
            "    Loader { active: ready; sourceComponent: row }\n"                     // 12
            "    // Loader { source: \"Old.qml\" } and Qt.createComponent(\"x\")\n"    // 13
            "    Component.onCompleted: Qt.createComponent(\"Popup.qml\",\n"           // 14
            "                                              Component.Asynchronous)\n"  // 15
            "    property bool same: sheet.source == \"\"\n"                           // 16
            "    Text { text: \"Loader { source: 'x' }\" }\n"                          // 17
            "}\n");
        const QString code = QStringLiteral(
            "QQmlComponent component(engine, QUrl(QStringLiteral(\"qrc:/A.qml\")));\n" // 1
            "QQmlComponent inline_(engine);\n"                                         // 2
            "inline_.setData(\"import QtQuick\\nItem {}\", QUrl());\n"                 // 3
            "auto *c = new QQmlComponent(m_engine, this);\n"                           // 4
            "c->loadUrl(url, QQmlComponent::Asynchronous);\n"                          // 5
            "auto d = std::make_unique<QQmlComponent>(engine, path, parent);\n"        // 6
            "QQmlComponent::Status status(QQmlComponent::Ready);\n"                    // 7
            "// QQmlComponent old(engine, url);\n"                                     // 8
            "QQmlComponent e(engine,\n"                                                // 9
            "                QUrl::fromLocalFile(file), QQmlComponent::Asynchronous);\n" // 10
            "QQmlComponent *held = HeldComponents::of(engine)->component(url);\n"      // 11
            "QQmlComponent f(engine, nullptr);\n");                                    // 12
        // clang-format on
        QCOMPARE(faults({{QStringLiteral("tool/Screen.qml"), screen},
                         {QStringLiteral("tool/Maker.cpp"), code},
                         {QStringLiteral("ui/HeldComponents.cpp"), code}}),
                 (QStringList{
                     QStringLiteral("tool/Maker.cpp:1"), QStringLiteral("tool/Maker.cpp:5"),
                     QStringLiteral("tool/Maker.cpp:6"), QStringLiteral("tool/Maker.cpp:9"),
                     QStringLiteral("tool/Screen.qml:14"), QStringLiteral("tool/Screen.qml:2"),
                     QStringLiteral("tool/Screen.qml:8"), QStringLiteral("tool/Screen.qml:9")}));
    }

    void everyComponentFromAFileIsHeld()
    {
        const auto files = everySource();
        QVERIFY(!files.isEmpty());
        const QStringList found = faults(files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestFileComponentsAreHeld)
#include "tst_FileComponentsAreHeld.moc"
