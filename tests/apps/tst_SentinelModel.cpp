#include "Files.h"
#include "NativePath.h"
#include "Plist.h"
#include "SentinelModel.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "UninstallerModel.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

QString makeBundle(const TempHome &home, const QString &relative, const QString &id = {})
{
    QVariantMap info;
    if (!id.isEmpty())
        info["CFBundleIdentifier"] = id;
    home.write(relative + "/Contents/Info.plist", Plist::toXml(info));
    return home.file(relative);
}

bool trash(const QString &path)
{
    const QFuture<void> moved = moveToTrash(path);
    return QTest::qWaitFor([&] { return moved.isFinished(); }, 10000) && !QFile::exists(path);
}

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

QStringList names(const SentinelModel &model)
{
    QStringList list;
    for (const InstalledApp &app : model.trashedApps())
        list << app.name;
    return list;
}

} // namespace

class TestSentinelModel : public QObject
{
    Q_OBJECT

private slots:
    void seesAppsTrashedWhileWatching()
    {
        TempHome home;
        QVERIFY(trash(makeBundle(home, "Apps/Old.app")));
        SentinelModel model;
        QCOMPARE(model.status(), QString("Off"));
        model.start();
        QVERIFY(model.isEnabled());
        QCOMPARE(model.status(), "Watching " + prettyPath(trashFolder()));
        QVERIFY(model.seen().contains(QFile::encodeName(trashFolder() + "/Old.app")));

        QVERIFY(trash(makeBundle(home, "Apps/Editor.app", "com.vendor.editor")));
        QTRY_COMPARE(names(model), QStringList({"Editor"}));
        QCOMPARE(model.trashedApps().first().path(), trashFolder() + "/Editor.app");
        QCOMPARE(model.trashedApps().first().bundleIDText(), QString("com.vendor.editor"));
        QCOMPARE(model.status(), QString("1 app trashed since watching began"));

        // Ignored: capitals, hidden items, anything that isn't a bundle.
        QVERIFY(trash(makeBundle(home, "Apps/Loud.APP")));
        home.write("trash-note.txt", "x");
        QVERIFY(trash(home.file("trash-note.txt")));
        QVERIFY(trash(makeBundle(home, "Apps/Viewer.app")));
        QTRY_COMPARE(names(model), QStringList({"Editor", "Viewer"}));
        QCOMPARE(model.status(), QString("2 apps trashed since watching began"));

        // Dismissing keeps the status; stop and start keep the list.
        model.dismiss(trashFolder() + "/Editor.app");
        QCOMPARE(names(model), QStringList({"Viewer"}));
        QCOMPARE(model.status(), QString("2 apps trashed since watching began"));
        model.stop();
        QVERIFY(!model.isEnabled());
        QCOMPARE(model.status(), QString("Off"));
        model.start();
        QCOMPARE(names(model), QStringList({"Viewer"}));
        // An event that brings nothing new rewrites the count of what is listed.
        QVERIFY(waitFor(model.trashChanged()));
        QCOMPARE(model.status(), QString("1 app trashed since watching began"));
        model.stop();
    }

    // A Trash folder that is a link to another folder shows that folder's bundles, which
    // nobody trashed: none of them is listed, and the folder is left as it was.
    void aLinkedTrashListsNothing()
    {
        TempHome home;
        makeBundle(home, "decoy/Decoy.app");
        const QMap<QString, QString> before = treeState(home.file("decoy"));
        const QString folder = home.file("Trash");
        QVERIFY(QFile::link(home.file("decoy"), folder));
        SentinelModel model;
        model.setTrashFolder(folder);
        model.start();
        makeBundle(home, "decoy/Later.app");
        QVERIFY(waitFor(model.trashChanged()));
        QCOMPARE(names(model), QStringList());
        QVERIFY(model.seen().isEmpty());
        model.stop();
        QVERIFY(QDir(home.file("decoy/Later.app")).removeRecursively());
        QCOMPARE(treeDifferences(before, treeState(home.file("decoy"))), QStringList());
    }

    void cannotWatchAMissingFolder()
    {
        TempHome home;
        SentinelModel model;
        model.setTrashFolder(home.file("no/such/Trash"));
        model.start();
        QVERIFY(!model.isEnabled());
        QCOMPARE(model.status(), "Cannot watch " + home.file("no/such/Trash"));
    }

    void listsOnlyTopLevelBundles()
    {
        TempHome home;
        SentinelModel model;
        const QString folder = home.mkdir("Trash");
        model.setTrashFolder(folder);
        makeBundle(home, "Trash/Before.app");
        model.start();
        makeBundle(home, "Trash/A.app");
        makeBundle(home, "Trash/.Hidden.app");
        makeBundle(home, "Trash/Folder/Inner.app");
        makeBundle(home, "Trash/B.APP");
        QVERIFY(waitFor(model.trashChanged()));
        QCOMPARE(names(model), QStringList({"A"}));

        // Put back and trashed again at the same path: not listed twice while watching...
        QVERIFY(QDir(folder + "/A.app").removeRecursively());
        QVERIFY(waitFor(model.trashChanged()));
        makeBundle(home, "Trash/A.app");
        QVERIFY(waitFor(model.trashChanged()));
        QCOMPARE(names(model), QStringList({"A"}));
        // ...but once more after a restart that didn't find it in the Trash.
        model.dismiss(folder + "/A.app");
        model.stop();
        QVERIFY(QDir(folder + "/A.app").removeRecursively());
        model.start();
        makeBundle(home, "Trash/A.app");
        QVERIFY(waitFor(model.trashChanged()));
        QCOMPARE(names(model), QStringList({"A"}));
        model.stop();
    }

    // A bundle whose name is not UTF-8 beside its look-alike (U+FFFD where the bad byte is):
    // two entries, the byte written out, each acted on as itself (ignored, handed to the
    // uninstaller by every byte of its path), and the look-alike left as it was.
    void namesThatAreNotTextAreListedByTheirBytes()
    {
        TempHome home;
        SentinelModel model;
        const QString folder = home.mkdir("Trash");
        model.setTrashFolder(folder);
        model.start();
        const QByteArray info = Plist::toXml(QVariantMap{{"CFBundleIcon", "x"}});
        home.writeNative("Trash/Edit\xFF.app/Contents/Info.plist", info);
        const QByteArray decoy = "the look-alike, which must survive";
        const QByteArray decoyFile =
            home.writeNative("Trash/Edit\uFFFD.app/Contents/Resources/Edit.icns", decoy);
        QVERIFY(waitFor(model.trashChanged()));
        QCOMPARE(model.trashedApps().size(), 2);

        const QByteArray bundle = QFile::encodeName(folder) + "/Edit\xFF.app";
        std::optional<InstalledApp> named;
        QString lookAlikeID;
        for (const InstalledApp &app : model.trashedApps()) {
            if (app.nativePath() == bundle)
                named = app;
            else
                lookAlikeID = app.id();
        }
        QVERIFY(named);
        QCOMPARE(named->displayName(), QStringLiteral("Edit\uFFFDFF"));
        QCOMPARE(named->displayPath(), NativePath::visible(bundle));
        QVERIFY(named->id() != lookAlikeID);
        QCOMPARE(model.iconSource(named->id()), QString());

        UninstallerModel uninstaller;
        uninstaller.setSources({}, {});
        uninstaller.inspectLeftoversOnly(named->url);
        QTRY_VERIFY(uninstaller.selectedApp());
        const std::optional<InstalledApp> picked = uninstaller.selectedApp();
        QVERIFY(picked);
        QCOMPARE(picked->nativePath(), bundle);
        QVERIFY(!uninstaller.includeApp());

        model.dismiss(named->id());
        QCOMPARE(model.trashedApps().size(), 1);
        QCOMPARE(model.trashedApps().first().id(), lookAlikeID);
        QCOMPARE(TempHome::readNative(decoyFile), decoy);
        model.stop();
    }
};

QTEST_GUILESS_MAIN(TestSentinelModel)
#include "tst_SentinelModel.moc"
