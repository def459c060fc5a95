#include "SourceScan.h"

#include <QFileInfo>
#include <QHash>
#include <QtTest>

// A view's delegate is made and unmade by its view: while one is still being made in the
// background (a Loader that loads asynchronously) and the model changes under it, or while it
// is being taken down, it has no parent item, and a binding of its own that reads "parent.width"
// then throws "Cannot read property 'width' of null" into the log. So the bindings of every
// delegate's outermost item (written in place, in a Component named by its id, or in the
// delegate's own file) read their parent only behind a check that it is there
// ("parent ? parent.width : 0"). Its children may: their parent is the delegate itself. Held over
// every screen, so a new delegate can't slip past.
class TestDelegatesReadNoMissingParent : public QObject
{
    Q_OBJECT

    // The text with comments and the insides of strings made spaces, lines kept, so that braces
    // and words in them count for nothing.
    static QString blanked(QString text)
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

    // Where the brace opened at open closes (the text's end when it never does).
    static qsizetype closing(const QString &text, qsizetype open)
    {
        int depth = 0;
        for (qsizetype i = open; i < text.size(); ++i) {
            if (text.at(i) == u'{')
                ++depth;
            else if (text.at(i) == u'}' && --depth == 0)
                return i;
        }
        return text.size();
    }

    struct Object
    {
        QString type;
        qsizetype open; // its opening brace
    };

    // The objects declared directly between begin and end (not inside another brace), leaving
    // out those that are a property's value ("model: ListModel {").
    static QList<Object> childObjects(const QString &text, qsizetype begin, qsizetype end)
    {
        static const QRegularExpression object(QStringLiteral("[A-Z][\\w.]*\\s*\\{"));
        QList<Object> found;
        int depth = 0;
        for (qsizetype i = begin; i < end; ++i) {
            const QChar c = text.at(i);
            if (c == u'{') {
                ++depth;
            } else if (c == u'}') {
                --depth;
            } else if (depth == 0 && c.isUpper() &&
                       (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == u'_' ||
                                    text.at(i - 1) == u'.'))) {
                const auto match = object.match(text, i, QRegularExpression::NormalMatch,
                                                QRegularExpression::AnchorAtOffsetMatchOption);
                if (!match.hasMatch())
                    continue;
                qsizetype before = i - 1;
                while (before >= 0 && text.at(before).isSpace())
                    --before;
                const qsizetype open = match.capturedEnd() - 1;
                if (before < 0 || text.at(before) != u':')
                    found.append({match.captured().chopped(1).trimmed(), open});
                i = closing(text, open);
            }
        }
        return found;
    }

    // A delegate written as a Component's content is that content.
    static std::optional<Object> unwrapped(const QString &text, const Object &object)
    {
        if (object.type != QStringLiteral("Component"))
            return object;
        const auto inside = childObjects(text, object.open + 1, closing(text, object.open));
        if (inside.isEmpty())
            return std::nullopt;
        return inside.first();
    }

    // The object whose braces hold the place at (none at the text's top level).
    static std::optional<Object> enclosing(const QString &text, qsizetype at)
    {
        static const QRegularExpression type(QStringLiteral("([A-Z][\\w.]*)\\s*$"));
        int depth = 0;
        for (qsizetype i = at - 1; i >= 0; --i) {
            if (text.at(i) == u'}') {
                ++depth;
            } else if (text.at(i) == u'{' && depth-- == 0) {
                const auto match = type.match(text.first(i));
                if (!match.hasMatch())
                    return std::nullopt;
                return Object{match.captured(1), i};
            }
        }
        return std::nullopt;
    }

    // The outermost items of the delegates declared in text.
    static QList<Object> delegates(const QString &text)
    {
        static const QRegularExpression declared(
            QStringLiteral("\\bdelegate\\s*:\\s*([A-Z][\\w.]*)\\s*\\{"));
        // A delegate named by the id of a Component declared elsewhere in the file.
        static const QRegularExpression byId(
            QStringLiteral("\\bdelegate\\s*:\\s*([a-z_]\\w*)\\s*(?=[;}\\n]|$)"));
        // Their default property is the delegate.
        static const QRegularExpression holder(
            QStringLiteral("(?<![\\w.])(?:Repeater|Instantiator)\\s*\\{"));
        QList<Object> found;
        for (const auto &match : declared.globalMatch(text)) {
            if (const auto root = unwrapped(text, {match.captured(1), match.capturedEnd() - 1}))
                found.append(*root);
        }
        for (const auto &match : byId.globalMatch(text)) {
            const QRegularExpression idOf(
                QStringLiteral("\\bid\\s*:\\s*%1\\b").arg(match.captured(1)));
            const auto id = idOf.match(text);
            if (!id.hasMatch())
                continue;
            if (const auto component = enclosing(text, id.capturedStart())) {
                if (const auto root = unwrapped(text, *component))
                    found.append(*root);
            }
        }
        for (const auto &match : holder.globalMatch(text)) {
            const qsizetype open = match.capturedEnd() - 1;
            const auto children = childObjects(text, open + 1, closing(text, open));
            if (!children.isEmpty()) {
                if (const auto root = unwrapped(text, children.first()))
                    found.append(*root);
            }
        }
        return found;
    }

    // The lines of the object's own bindings that read its parent's properties unguarded.
    static QList<int> unguardedParentReads(const QString &text, const Object &object)
    {
        static const QRegularExpression read(QStringLiteral("\\bparent\\s*\\."));
        static const QRegularExpression guarded(
            QStringLiteral("\\bparent\\s*(\\?|&&|!==?\\s*null)|!\\s*parent\\b"));
        static const QRegularExpression handler(
            QStringLiteral("^\\s*(on[A-Z]\\w*|\\w+\\.on[A-Z]\\w*)\\s*:"));
        QList<int> lines;
        const qsizetype end = closing(text, object.open);
        int depth = 0;
        for (qsizetype i = object.open + 1; i < end; ++i) {
            const QChar c = text.at(i);
            if (c == u'{') {
                ++depth;
            } else if (c == u'}') {
                --depth;
            } else if (depth == 0 && c == u'p' &&
                       read.match(text, i, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption)
                           .hasMatch()) {
                const qsizetype from = text.lastIndexOf(u'\n', i) + 1;
                qsizetype to = text.indexOf(u'\n', i);
                to = to < 0 ? text.size() : to;
                const QString line = text.sliced(from, to - from);
                if (!handler.match(line).hasMatch() && !guarded.match(line).hasMatch())
                    lines.append(int(text.first(i).count(u'\n')) + 1);
            }
        }
        return lines;
    }

    // Every unguarded read over the given files (path, text): in a delegate written in place,
    // and at the top of the file of a type that some delegate is.
    static QStringList faults(const QList<QPair<QString, QString>> &files)
    {
        QHash<QString, QPair<QString, QString>> byType; // type name -> (path, blanked text)
        QList<QPair<QString, QString>> texts;
        for (const auto &[path, text] : files) {
            texts.append({path, blanked(text)});
            byType.insert(QFileInfo(path).baseName(), texts.last());
        }
        QStringList found;
        auto report = [&](const QString &path, const QString &text, const Object &object) {
            for (int line : unguardedParentReads(text, object))
                found << QStringLiteral("%1:%2").arg(path).arg(line);
        };
        for (const auto &[path, text] : texts) {
            for (const Object &root : delegates(text)) {
                report(path, text, root);
                const auto own = byType.constFind(root.type);
                if (own == byType.cend())
                    continue;
                const auto &[ownPath, ownText] = *own;
                const auto top = childObjects(ownText, 0, ownText.size());
                if (!top.isEmpty())
                    report(ownPath, ownText, top.first());
            }
        }
        found.sort();
        found.removeDuplicates();
        return found;
    }

private slots:
    void theRuleSeesAnUnguardedRead()
    {
        const QString screen =
            QStringLiteral("Column {\n"                                                       // 1
                           "    Repeater {\n"                                                 // 2
                           "        model: ListModel { property real w: parent.width }\n"     // 3
                           "        Item { width: parent.width; height: 4 }\n"                // 4
                           "    }\n"                                                          // 5
                           "    ListView {\n"                                                 // 6
                           "        delegate: Rectangle {\n"                                  // 7
                           "            width: parent ? parent.width : 0\n"                   // 8
                           "            onWidthChanged: parent.update()\n"                    // 9
                           "            Text { width: parent.width }\n"                       // 10
                           "            height: parent.height // \"}\" parent\n"              // 11
                           "        }\n"                                                      // 12
                           "    }\n"                                                          // 13
                           "    Repeater { delegate: Component { Item { x: parent.x } } }\n"  // 14
                           "    Text { text: \"delegate: Item { width: parent.width }\" }\n"  // 15
                           "    /* Repeater { Item { width: parent.width } } */\n"            // 16
                           "    Repeater { model: 2; AppRow {} }\n"                           // 17
                           "    Repeater { OtherRow { width: parent.width } }\n"              // 18
                           "    ListView { delegate: rowMaker }\n"                            // 19
                           "    Component { id: rowMaker; Item { height: parent.height } }\n" // 20
                           "}\n");
        const QString appRow = QStringLiteral("import QtQuick\n"
                                              "RowLayout {\n"
                                              "    width: parent.width\n"
                                              "    Text { width: parent.width }\n"
                                              "}\n");
        QCOMPARE(
            faults({{QStringLiteral("Screen.qml"), screen},
                    {QStringLiteral("rows/AppRow.qml"), appRow}}),
            (QStringList{QStringLiteral("Screen.qml:11"), QStringLiteral("Screen.qml:14"),
                         QStringLiteral("Screen.qml:18"), QStringLiteral("Screen.qml:20"),
                         QStringLiteral("Screen.qml:4"), QStringLiteral("rows/AppRow.qml:3")}));
    }

    void everyDelegateReadsItsParentGuarded()
    {
        const auto files = appSources({QStringLiteral("*.qml")});
        QVERIFY(!files.isEmpty());
        const QStringList found = faults(files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestDelegatesReadNoMissingParent)
#include "tst_DelegatesReadNoMissingParent.moc"
