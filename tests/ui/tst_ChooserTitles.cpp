#include "QmlOutline.h"
#include "SourceScan.h"

#include <QtTest>

// A file chooser's window is titled by what it is for ("Save the table as CSV"): one with no
// title of its own shows only the app's name, and the user can't tell a save of the report
// from one of the data.
class TestChooserTitles : public QObject
{
    Q_OBJECT

private slots:
    void everyChooserSaysWhatItIsFor()
    {
        QStringList untitled;
        int choosers = 0;
        for (const auto &[path, source] : appSources({QStringLiteral("*.qml")})) {
            const QmlOutline::File file = QmlOutline::parse(path, source);
            QVERIFY2(file.errors.isEmpty(), qPrintable(path + QStringLiteral(": ") + file.errors.join(u'\n')));
            for (const QmlOutline::Object &o : file.objects) {
                if (o.type != u"FileChooser")
                    continue;
                ++choosers;
                const QmlOutline::Binding *title = o.binding(QStringLiteral("title"));
                if (!title || title->source.trimmed() == u"\"\"")
                    untitled << QStringLiteral("%1:%2").arg(path).arg(o.line);
            }
        }
        QVERIFY(choosers > 0);
        QVERIFY2(untitled.isEmpty(), qPrintable(QStringLiteral("no title: ") + untitled.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestChooserTitles)
#include "tst_ChooserTitles.moc"
