#include "AICachesScanner.h"
#include "TempHome.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qint64 kDay = 86400;

struct Fixture
{
    TempHome home;
    AICachesRoots roots;

    Fixture()
    {
        home.installFakeTool("du");
        roots.home = home.path();
        roots.comfyRoots = {home.file("Volumes/Storage/ComfyUI"), home.file("ComfyUI"),
                            home.file("Documents/ComfyUI")};
        roots.now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    }

    // A folder that du measures at the given kilobytes, last modified `age` seconds ago.
    QString folder(const QString &relative, int kilobytes, qint64 age = kDay) const
    {
        const QString path = home.mkdir(relative);
        home.write(relative + "/.kb", QByteArray::number(kilobytes));
        setAge(path, age);
        return path;
    }

    QString file(const QString &relative, qint64 age = kDay) const
    {
        const QString path = home.write(relative, QByteArray(3000, 'w'));
        setAge(path, age);
        return path;
    }

    void setAge(const QString &path, qint64 age) const
    {
        const timespec when{time_t(roots.now.toSecsSinceEpoch() - age), 0};
        const timespec times[2] = {when, when};
        QCOMPARE(
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW),
            0);
    }
};

QStringList titlesOf(const QList<ScanItem> &rows)
{
    QStringList titles;
    for (const ScanItem &row : rows)
        titles << row.title;
    return titles;
}

const ScanItem *rowTitled(const QList<ScanItem> &rows, const QString &title)
{
    for (const ScanItem &row : rows) {
        if (row.title == title)
            return &row;
    }
    return nullptr;
}

} // namespace

class TestAICachesScanner : public QObject
{
    Q_OBJECT

private slots:
    void nothingInstalledFindsNothing()
    {
        Fixture f;
        QVERIFY(scanAICaches(false, f.roots).isEmpty());
    }

    void hubTitles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("model") << "models--org--name"
                               << "org/name";
        QTest::newRow("dataset") << "datasets--org--set"
                                 << "dataset: org/set";
        QTest::newRow("every occurrence") << "models--models--x"
                                          << "x";
    }

    void hubTitles()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(hubEntryTitle(name), title);
    }

    void listsEverySourceInOrder()
    {
        Fixture f;
        const QString hub = ".cache/huggingface/hub/";
        f.folder(hub + "models--org--name", 2048, 150 * kDay);
        f.folder(hub + "datasets--org--set", 64);
        f.folder(hub + "models--models--x", 8);
        f.folder(hub + ".models--hidden", 8);
        f.folder(hub + "other--entry", 8);
        f.file(hub + "version.txt");
        f.folder(".cache/huggingface/xet", 16);
        f.folder(".lmstudio/models/publisher/model-a", 900);
        f.file(".lmstudio/models/publisher/model-b.gguf");
        f.file(".lmstudio/models/loose-file");
        f.folder(".lmstudio/hub", 0); // empty: no row
        f.folder(".ollama/models", 4000);
        f.folder("Library/Application Support/Tessaly/models/mlx/llama", 300);
        f.folder("Library/Application Support/Tessaly/.uv-cache", 30);
        f.folder("Library/Application Support/Orrindale/.venv", 40);
        for (const char *root : {"Volumes/Storage/ComfyUI", "Documents/ComfyUI"}) {
            f.file(QString(root) + "/models/checkpoints/sd.safetensors");
            f.folder(QString(root) + "/temp", 5);
            f.folder(QString(root) + "/output", 6);
            f.folder(QString(root) + "/input", 7);
        }
        f.folder(".cache/torch", 11);
        f.folder("tensorflow_datasets", 12);
        f.folder(".claude/projects", 13);
        f.folder(".ollama/logs", 14);

        const QList<ScanItem> rows = scanAICaches(false, f.roots);
        QStringList hubRows = titlesOf(rows).mid(0, 3);
        hubRows.sort();
        QCOMPARE(hubRows, QStringList({"dataset: org/set", "org/name", "x"}));
        QCOMPARE(
            titlesOf(rows).mid(3),
            QStringList({"Hugging Face xet cache", "publisher/model-a", "publisher/model-b.gguf",
                         "Ollama models", "Tessaly · mlx/llama", "Tessaly wheel cache",
                         "Orrindale Python runtime (.venv)", "ComfyUI checkpoints/sd.safetensors",
                         "ComfyUI temp", "ComfyUI output", "ComfyUI input uploads",
                         "ComfyUI checkpoints/sd.safetensors", "ComfyUI temp", "ComfyUI output",
                         "ComfyUI input uploads", "PyTorch hub cache", "TensorFlow datasets",
                         "Claude Code session transcripts", "Ollama app logs"}));

        for (const ScanItem &row : rows) {
            QCOMPARE(row.action, ScanItem::Action::Trash);
            QVERIFY(row.command.isEmpty());
            QCOMPARE(row.id, row.pathText());
            QVERIFY(row.bytes > 0);
        }

        const ScanItem *model = rowTitled(rows, "org/name");
        QVERIFY(model);
        QCOMPARE(model->group, QString("Hugging Face hub"));
        QCOMPARE(model->risk, ScanItem::Risk::Caution);
        QCOMPARE(model->bytes, 2048 * 1024);
        QCOMPARE(model->subtitle,
                 QString("~/.cache/huggingface/hub/models--org--name  ·  used 5 mo "
                         "ago  ·  stale  ·  re-downloadable"));
        QCOMPARE(rowTitled(rows, "Hugging Face xet cache")->risk, ScanItem::Risk::Safe);
        QCOMPARE(rowTitled(rows, "Tessaly · mlx/llama")->group, QString("Tessaly model store"));
        QCOMPARE(rowTitled(rows, "Ollama models")->subtitle,
                 QString("~/.ollama/models  ·  used 1 d ago  ·  ollama rm <model> removes one"));
        QCOMPARE(rowTitled(rows, "TensorFlow datasets")->risk, ScanItem::Risk::Caution);
        QCOMPARE(rowTitled(rows, "ComfyUI temp")->pathText(),
                 f.home.file("Volumes/Storage/ComfyUI/temp"));
    }

    void staleOnlyKeepsRowsOlderThanNinetyDays()
    {
        Fixture f;
        f.folder(".cache/torch", 10, 90 * kDay);
        f.folder(".cache/mlx", 10, 90 * kDay + 1);
        f.folder(".keras", 10, 5 * kDay);

        const QList<ScanItem> stale = scanAICaches(true, f.roots);
        QCOMPARE(titlesOf(stale), QStringList({"MLX cache"}));
        QVERIFY(stale.first().subtitle.endsWith("  ·  stale"));

        const QList<ScanItem> all = scanAICaches(false, f.roots);
        QCOMPARE(titlesOf(all), QStringList({"PyTorch hub cache", "MLX cache", "Keras cache"}));
        QVERIFY(!rowTitled(all, "PyTorch hub cache")->subtitle.contains("stale"));
        QVERIFY(!rowTitled(all, "Keras cache")->subtitle.contains("stale"));
    }
};

QTEST_GUILESS_MAIN(TestAICachesScanner)
#include "tst_AICachesScanner.moc"
