#include "AppModel.h"
#include "AppSettings.h"
#include "Awaited.h"
#include "DeviceModel.h"
#include "ModuleRoutes.h"
#include "Navigation.h"
#include "Outcome.h"
#include "PageWork.h"
#include "RowShared.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SeededHome.h"
#include "SqlFixture.h"
#include "StallWatchdog.h"
#include "SystemSampler.h"
#include "SystemStatsModel.h"
#include "TempHome.h"
#include "TextFit.h"
#include "TextScaleCheck.h"
#include "WindowPages.h"

#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <optional>

using ScreenQuery::findItem;

namespace {

using PageWork::atRest;
using PageWork::openPopups;
using PageWork::pressShown;
using PageWork::shown;
using WindowPages::topPage;

QString nameOf(const QQuickItem *item)
{
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.left(type.indexOf(QStringLiteral("_QML")));
    const QString text = item->property("text").toString();
    return (item->objectName().isEmpty() ? type : item->objectName()) +
           (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + u'"');
}

// The nearest ancestor that scrolls its content up and down, if any.
Found<QQuickItem> verticalScroller(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickFlickable") &&
            p->property("contentHeight").toReal() > p->height() + 0.5)
            return p;
    return nullptr;
}

// Buttons whose rectangle leaves the window: to the left or right at all; up or down only
// when no scrolling area holds them (scrolling brings those into view).
QStringList buttonsOutside(QQuickWindow *window, QQuickItem *root)
{
    QStringList outside;
    const QRectF bounds(0, 0, window->width(), window->height());
    const QList<QQuickItem *> buttons = ScreenQuery::findItems(
        root, [](QQuickItem *i) { return i->inherits("QQuickAbstractButton") && shown(i); });
    for (QQuickItem *button : buttons) {
        const QRectF box = button->mapRectToScene(button->boundingRect());
        const bool acrossOut =
            box.left() < bounds.left() - 0.5 || box.right() > bounds.right() + 0.5;
        const bool upDownOut =
            box.top() < bounds.top() - 0.5 || box.bottom() > bounds.bottom() + 0.5;
        if (acrossOut || (upDownOut && !verticalScroller(button)))
            outside << nameOf(button) + QStringLiteral(" at ") + QString::number(box.left()) +
                           u',' + QString::number(box.top()) + u' ' + QString::number(box.width()) +
                           u'x' + QString::number(box.height());
    }
    return outside;
}

// Texts under root that end in an ellipsis because their room is too small.
QStringList elidedUnder(QQuickItem *root)
{
    QStringList elided;
    if (!root)
        return elided;
    const QList<QQuickItem *> texts = ScreenQuery::findItems(root, [](QQuickItem *i) {
        return i->inherits("QQuickText") && shown(i) && i->property("truncated").toBool();
    });
    for (QQuickItem *text : texts)
        elided << text->property("text").toString();
    return elided;
}

// The deliberate cuts, by name, and why each is one line: every other text wraps or reflows.
// Each of these gives its whole text in a tooltip.
const QHash<QString, QString> deliberateCuts{
    {QStringLiteral("currentPath"),
     QStringLiteral("the Inspector's folder: a path keeps its end in sight above the list")},
    {QStringLiteral("tileName"),
     QStringLiteral("a picture's name under its grid tile: one line as wide as the picture, so "
                    "the grid's rows stay even")},
    {QStringLiteral("appTileName"),
     QStringLiteral("an app's name under its grid tile: two lines, so the grid's rows stay even")},
    {QStringLiteral("treemapName"),
     QStringLiteral("a place's name inside its storage map tile, which is as big as its share")},
    {QStringLiteral("treemapSize"),
     QStringLiteral("a place's size inside its storage map tile, which is as big as its share")},
};

// What the walk over a fresh home presses on a page before reading it: the states a fresh home
// has and a full one hasn't (the malware check with no fingerprint database to compare with).
const QHash<QString, QStringList> freshHomePresses{
    {QStringLiteral("malware"), {QStringLiteral("quickScanButton")}},
};

// The folder the walk over the full home opens on a page after its presses, by the name its
// row shows (objectName, text): Storage's Downloads, whose files have names as long as real
// ones.
const QHash<QString, std::pair<QString, QString>> openedFolders{
    {QStringLiteral("storage"), {QStringLiteral("sliceName"), QStringLiteral("Downloads")}},
};

// The shown text item under root of that name that reads text, if any.
Found<QQuickItem> shownTextNamed(QQuickItem *root, const QString &objectName, const QString &text)
{
    const QList<QQuickItem *> found = ScreenQuery::findItems(root, [&](QQuickItem *i) {
        return i->objectName() == objectName && shown(i) && i->property("text").toString() == text;
    });
    return {found.isEmpty() ? nullptr : found.first(),
            objectName + QStringLiteral(" reading ") + text};
}

// The texts under root that are cut, each as a fault of where; a deliberate cut only when it
// gives no tooltip with its whole text.
QStringList cutsIn(QQuickItem *root, const QString &where)
{
    // Measured at rest: a text whose content just changed (a status answered late) keeps its
    // old height until its layout's next pass.
    QQuickTest::qWaitForPolish(root->window());
    QStringList faults;
    for (const TextFit::Cut &cut : TextFit::cutTexts(root)) {
        if (!deliberateCuts.contains(cut.item->objectName()))
            faults << where + QStringLiteral(": text cut: ") + TextFit::describe(cut);
        else if (!TextFit::toldWhole(cut))
            faults << where + QStringLiteral(": cut with no tooltip giving it whole: ") +
                          TextFit::describe(cut);
    }
    // A word broken in its middle where it had a line's room reads as two words; a short one
    // broken in too narrow a room was given too little of it, unless it is a deliberate cut's
    // (a tile's fixed width, and the whole text in its tooltip).
    for (const TextFit::Cut &cut : TextFit::brokenWords(root))
        if (cut.wordFitsLine || !deliberateCuts.contains(cut.item->objectName()))
            faults << where + QStringLiteral(": ") + TextFit::describe(cut);
    return faults;
}

// The cuts under root and under every scrolling area's every stretch: each area that scrolls
// up and down is stepped from its top to its end, and put back at its top.
QStringList cutsThroughout(QQuickItem *root, const QString &where)
{
    QStringList faults = cutsIn(root, where);
    const QList<QQuickItem *> scrollers = ScreenQuery::findItems(root, [](QQuickItem *i) {
        return i->inherits("QQuickFlickable") && shown(i) &&
               i->property("contentHeight").toReal() > i->height() + 1;
    });
    for (QQuickItem *scroller : scrollers) {
        if (!scroller || !shown(scroller))
            continue;
        const qreal top = scroller->property("originY").toReal();
        const qreal step = std::max(scroller->height() * 0.8, 40.0);
        for (qreal y = step;; y += step) {
            const qreal end =
                top + scroller->property("contentHeight").toReal() - scroller->height();
            scroller->setProperty("contentY", std::min(top + y, end));
            faults << cutsIn(root, where);
            if (top + y >= end)
                break;
        }
        scroller->setProperty("contentY", top);
    }
    faults.removeDuplicates();
    return faults;
}

// The texts under root that another text or a control lies on (a title run into by what
// stands beside it). Each as a fault of where.
QStringList overlappedTexts(QQuickItem *root, const QString &where)
{
    QStringList faults;
    for (const TextFit::Cut &cut : TextFit::overlappedTexts(root))
        faults << where + QStringLiteral(": text ") + TextFit::describe(cut);
    return faults;
}

// The cuts in every sheet the page declares, each opened over it in turn and closed again.
// The database sheet shows something only for a database: it is given the one at database,
// under a name as long as a phone's own.
QStringList sheetCuts(ScreenHarness &harness, QQuickItem *page, const QString &where,
                      const QString &database)
{
    QStringList faults;
    for (QObject *sheet : WindowPages::sheetsOf(page)) {
        if (sheet->objectName() == u"databaseSheet")
            sheet->setProperty("record", QVariantMap{{QStringLiteral("id"), 1},
                                                     {QStringLiteral("path"), database},
                                                     {QStringLiteral("name"),
                                                      QStringLiteral("CallHistory.storedata")}});
        QMetaObject::invokeMethod(sheet, "open");
        if (!QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, kTryLimitMs))
            continue;
        // The database's first table, read: its column names over its rows.
        if (sheet->objectName() == u"databaseSheet" &&
            !QTest::qWaitFor(
                [&] {
                    auto rows = ScreenQuery::findVisibleItem(
                        sheet->property("contentItem").value<QQuickItem *>(),
                        QStringLiteral("gridRows"));
                    return rows && rows->property("count").toInt() > 0;
                },
                kTryLimitMs))
            faults << where + QStringLiteral(" sheet databaseSheet: no table shown");
        harness.settle(100);
        auto *inside = sheet->property("contentItem").value<QQuickItem *>();
        const QString named = where + QStringLiteral(" sheet ") + sheet->objectName();
        faults << overlappedTexts(inside, named);
        faults << cutsThroughout(inside, named);
        QMetaObject::invokeMethod(sheet, "close");
        if (!QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, kTryLimitMs))
            faults << where + QStringLiteral(" sheet ") + sheet->objectName() +
                          QStringLiteral(": does not close");
    }
    return faults;
}

// Whether the item lies whole inside the part of every scrolling area around it that is
// shown, and inside the window.
bool inSight(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const QRectF box = item->mapRectToItem(p, item->boundingRect());
        if (box.top() < -1 || box.bottom() > p->height() + 1)
            return false;
    }
    const QRectF box = item->mapRectToScene(item->boundingRect());
    return box.top() >= -1 && box.bottom() <= item->window()->height() + 1;
}

// Whether the start of the item (its top, and as much of it as a row's first line needs) is
// inside every scrolling area around it and inside the window.
bool startInSight(QQuickItem *item)
{
    const qreal start = std::min<qreal>(item->height(), 40);
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const qreal top = item->mapToItem(p, QPointF(0, 0)).y();
        if (top < -1 || top + start > p->height() + 1)
            return false;
    }
    const qreal top = item->mapToScene(QPointF(0, 0)).y();
    return top >= -1 && top + start <= item->window()->height() + 1;
}

// The lists under root that hold rows with none of them in sight: what a scan just produced
// sits below the fold (under the footer) or above it. Each as a fault of where.
QStringList resultsOutOfSight(QQuickItem *root, const QString &where)
{
    QStringList faults;
    const QList<QQuickItem *> lists = ScreenQuery::findItems(root, [](QQuickItem *i) {
        return (i->inherits("QQuickListView") || i->inherits("QQuickGridView")) && shown(i) &&
               i->property("count").toInt() > 0;
    });
    for (QQuickItem *list : lists) {
        auto *content = list->property("contentItem").value<QQuickItem *>();
        // The rows: what the list holds beside its header and footer.
        const QObject *header = list->property("headerItem").value<QObject *>();
        const QObject *footer = list->property("footerItem").value<QObject *>();
        bool seen = false;
        for (QQuickItem *row : content ? content->childItems() : QList<QQuickItem *>())
            if (row != header && row != footer && shown(row) && startInSight(row) &&
                row->height() > 1) {
                seen = true;
                break;
            }
        if (!seen)
            faults << where + QStringLiteral(": no row of a list in sight: ") + nameOf(list) +
                          QStringLiteral(" (%1 rows)").arg(list->property("count").toInt());
    }
    return faults;
}

// The scrolling areas under root that are not at their top: a page that merely opened shows
// its top, its own title first; only something the user did there (a scan they pressed)
// scrolls it on to what came of it. Each as a fault of where.
QStringList scrolledFromTop(QQuickItem *root, const QString &where)
{
    QStringList faults;
    for (QQuickItem *scroller : ScreenQuery::findItems(root, [](QQuickItem *i) {
             return i->inherits("QQuickFlickable") && shown(i) &&
                    i->property("contentHeight").toReal() > i->height() + 1;
         }))
        if (scroller->property("contentY").toReal() > scroller->property("originY").toReal() + 1)
            faults << where + QStringLiteral(": opens scrolled from its top: ") + nameOf(scroller);
    return faults;
}

// Whether ancestor is item or holds it.
bool holds(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor)
            return true;
    return false;
}

// The texts under root that a drawing (a canvas: the pulse line of a header) runs through:
// the drawing has paint where the text's letters are. Each as a fault of where.
QStringList linesThroughText(QQuickItem *root, const QString &where)
{
    QStringList faults;
    const QList<QQuickItem *> canvases = ScreenQuery::findItems(
        root, [](QQuickItem *i) { return i->inherits("QQuickCanvasItem") && shown(i); });
    if (canvases.isEmpty())
        return faults;
    // Texts, not symbols; a text on a button is on the button's own background.
    const QList<QQuickItem *> texts = ScreenQuery::findItems(root, [](QQuickItem *i) {
        if (!i->inherits("QQuickText") || !shown(i) ||
            i->property("text").toString().trimmed().isEmpty() ||
            QString::fromLatin1(i->metaObject()->className()).startsWith(u"Symbol"))
            return false;
        for (QQuickItem *p = i->parentItem(); p; p = p->parentItem())
            if (p->inherits("QQuickAbstractButton"))
                return false;
        return true;
    });
    for (QQuickItem *canvas : canvases) {
        QString url;
        QMetaObject::invokeMethod(canvas, "toDataURL", Q_RETURN_ARG(QString, url),
                                  Q_ARG(QString, QStringLiteral("image/png")));
        const QImage drawn =
            QImage::fromData(QByteArray::fromBase64(url.section(u',', 1).toLatin1()), "PNG");
        if (drawn.isNull())
            continue;
        const qreal scale = drawn.width() / std::max<qreal>(canvas->width(), 1);
        for (QQuickItem *text : texts) {
            if (holds(canvas, text))
                continue;
            // Where the letters are: the laid-out lines, placed by the text's alignment.
            const qreal w = text->property("contentWidth").toReal();
            const qreal h = text->property("contentHeight").toReal();
            const int align = text->property("horizontalAlignment").toInt();
            const qreal left = text->property("leftPadding").toReal();
            const qreal x = align == Qt::AlignRight     ? text->width() - w
                            : align == Qt::AlignHCenter ? (text->width() - w) / 2
                                                        : left;
            const QRectF letters =
                text->mapRectToItem(canvas, QRectF(x, text->property("topPadding").toReal(), w, h));
            const QRect box = QRectF(letters.topLeft() * scale, letters.size() * scale)
                                  .toAlignedRect()
                                  .intersected(drawn.rect());
            int painted = 0;
            for (int py = box.top(); py <= box.bottom(); ++py)
                for (int px = box.left(); px <= box.right(); ++px)
                    painted += qAlpha(drawn.pixel(px, py)) > 40;
            if (painted > 8)
                faults << where + QStringLiteral(": a drawn line runs through \"") +
                              text->property("text").toString().left(60) + u'"';
        }
    }
    return faults;
}

// The part of the item the window shows: its rectangle cut by every ancestor that clips.
QRectF shownRect(QQuickItem *item)
{
    QRectF box = item->mapRectToScene(item->boundingRect());
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip())
            box = box.intersected(p->mapRectToScene(p->clipRect()));
    return box;
}

// The controls under root (buttons, and whatever else the keyboard reaches) that overlap
// another one they are not part of. Each pair as a fault of where.
QStringList overlappingControls(QQuickItem *root, const QString &where)
{
    QStringList faults;
    const QList<QQuickItem *> controls = ScreenQuery::findItems(root, [](QQuickItem *i) {
        return (i->inherits("QQuickAbstractButton") || i->activeFocusOnTab()) && shown(i);
    });
    for (qsizetype a = 0; a < controls.size(); ++a)
        for (qsizetype b = a + 1; b < controls.size(); ++b) {
            QQuickItem *one = controls.at(a);
            QQuickItem *other = controls.at(b);
            if (holds(one, other) || holds(other, one))
                continue;
            const QRectF overlap = shownRect(one).intersected(shownRect(other));
            if (overlap.width() > 1 && overlap.height() > 1)
                faults << where + QStringLiteral(": controls overlap: ") + nameOf(one) +
                              QStringLiteral(" and ") + nameOf(other);
        }
    return faults;
}

// The look of the page under root: no drawn line through a text, no two controls on each
// other, no text under another or under a control. Walking every item is the test's own work,
// not the page's hold.
QStringList lookFaults(QQuickItem *root, const QString &where)
{
    const StallWatchdog::Exempt looking;
    return linesThroughText(root, where) << overlappingControls(root, where)
                                         << overlappedTexts(root, where);
}

// The texts under root, read at the standard size and again at the largest, that the largest
// size draws smaller; the size is back at the standard one afterwards.
QStringList drawnSmallerAtLargest(ScreenHarness &harness, QQuickItem *root)
{
    TextScaleCheck::setTextScale(0);
    harness.settle(100);
    const QList<TextScaleCheck::ShownText> base = TextScaleCheck::shownTexts(root);
    TextScaleCheck::setTextScale(4);
    harness.settle(100);
    QStringList smaller = TextScaleCheck::drawnSmaller(base);
    TextScaleCheck::setTextScale(0);
    if (base.isEmpty())
        smaller << QStringLiteral("no text on screen to check");
    return smaller;
}

// A row for each page of the window at each size given ("980x640 dashboard"), and one for the
// settings sheet when asked.
void addPageRows(const QList<QSize> &sizes, bool settingsSheet)
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("page");
    for (const QSize &size : sizes) {
        const QString tag = QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height());
        for (const WindowPages::Page &page : WindowPages::all())
            QTest::newRow(qPrintable(tag + page.name)) << size << page.name;
        if (settingsSheet)
            QTest::newRow(qPrintable(tag + QStringLiteral("settings sheet"))) << size << QString();
    }
}

std::optional<WindowPages::Page> pageNamed(const QString &name)
{
    for (const WindowPages::Page &page : WindowPages::all())
        if (page.name == name)
            return page;
    return std::nullopt;
}

// A machine short of everything at once, as its sampler would read it: every advice line the
// dashboard can give is shown, whatever the machine running the test is doing (a busy one
// adds a line of its own, and a quiet one none).
void sampleAStrainedMachine(AppModel &model)
{
    model.stats()->setSampler([] {
        SystemSnapshot strained;
        strained.cores = 8;
        strained.loadAvg = 20;
        strained.cpuUsage = 0.97;
        strained.memTotal = qint64(16) << 30;
        strained.memUsed = qint64(243) << 26; // 95 %
        strained.swapUsed = qint64(6) << 30;
        strained.diskTotal = qint64(500) << 30;
        strained.diskFree = qint64(20) << 30;
        strained.processes = 612;
        strained.uptime = 400000;
        strained.healthScore = SystemSampler::snapshotNotes(strained, strained.notes);
        return QtFuture::makeReadyFuture(strained);
    });
    // Started after any sample the model took by itself, so it is the one kept.
    awaited(model.stats()->refresh());
}

// The real window over a fresh home at a size and text scale, kept for the rows of a walk
// over every page.
struct Window
{
    TempHome home;
    AppModel model;
    ScreenHarness harness;
    bool loaded = false;
    Window(QSize size, int textScale)
    {
        sampleAStrainedMachine(model);
        AppSettings::instance()->setTextScale(textScale);
        loaded = harness.load(QStringLiteral("app/window/ContentView.qml"),
                              {{QStringLiteral("model"), QVariant::fromValue(&model)}}, size);
    }
    [[nodiscard]] QQuickItem *root() const { return harness.rootItem(); }
};

// The seeded home read at the largest text size in the smallest window, with its phone backup
// open and the Smart Scan done; made once, for every row of the walk.
struct SeededWindow
{
    // Writing it is most of the walk's setting up; the home and the stand-in tools it puts on
    // the path go with it, before the next test.
    SeededHome home;
    AppModel model;
    ScreenHarness harness;
    bool ready = false;
    SeededWindow()
    {
        if (!home.isComplete())
            return;
        sampleAStrainedMachine(model);
        AppSettings::instance()->setTextScale(4);
        if (!harness.load(QStringLiteral("app/window/ContentView.qml"),
                          {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                          QSize(980, 640)))
            return;
        DeviceModel *phone = model.deviceModel();
        (void)phone->openBackup(DeviceModel::readBackupInfo(home.phoneBackup()));
        if (!Outcome::waitFor([&] {
                return phone->backupPath() == home.phoneBackup() && !phone->domains().isEmpty() &&
                       !phone->isWorking();
            }))
            return;
        model.startSmartScan();
        ready = Outcome::waitFor([&] { return !model.isWorkRunning(); });
    }
    [[nodiscard]] QQuickItem *root() const { return harness.rootItem(); }
};

} // namespace

class TestLargestTextLayout : public QObject
{
    Q_OBJECT

    RowShared<Window, QSize> m_window;
    RowShared<SeededWindow> m_seeded;
    QByteArray m_function;

    Window &windowAt(QSize size, int textScale)
    {
        return m_window.get(size, [&] { return std::make_unique<Window>(size, textScale); });
    }

private slots:
    // The text size goes back to the standard one, and a window kept for the rows of a walk
    // goes, when the next test function begins: the rows of one walk share both.
    void init()
    {
        m_window.drop();
        m_seeded.drop();
        if (m_function != QTest::currentTestFunction()) {
            AppSettings::instance()->setTextScale(0);
            m_function = QTest::currentTestFunction();
        }
    }
    void cleanupTestCase()
    {
        m_window.drop();
        m_seeded.drop();
        AppSettings::instance()->setTextScale(0);
    }

    // A home full of data, read in the smallest window at the largest text size: every page
    // after its own scans (and the dashboard after a Smart Sweep), with a phone backup open,
    // scrolled from top to end, each sheet and menu its scans leave open. No text is cut
    // unless it is one of the deliberate cuts, and those give themselves whole in a tooltip;
    // no button leaves the window. A row for each page, over one window.
    void seededPagesHoldTheirText_data()
    {
        QTest::addColumn<QString>("name");
        for (const WindowPages::Page &page : WindowPages::all())
            QTest::newRow(qPrintable(page.name)) << page.name;
    }
    void seededPagesHoldTheirText()
    {
        QFETCH(QString, name);
        SeededWindow &seeded = m_seeded.get(0, [] { return std::make_unique<SeededWindow>(); });
        QVERIFY2(seeded.ready, "the seeded home, its backup or its Smart Scan did not come");
        const std::optional<WindowPages::Page> page = pageNamed(name);
        QVERIFY(page);
        AppModel &model = seeded.model;
        ScreenHarness &harness = seeded.harness;
        QQuickItem *root = seeded.root();
        const QString database = seeded.home.phoneBackup() + QStringLiteral("/Manifest.db");
        QStringList faults;
        QVERIFY2(WindowPages::show(model, root, *page), qPrintable(name));
        QVERIFY2(Outcome::waitFor([&] { return atRest(model, root); }), qPrintable(name));
        harness.settle(100);
        faults << scrolledFromTop(topPage(root), name);
        // The page's own scans and previews, each awaited; what one leaves open (a menu, a
        // sheet) is read and closed.
        const QStringList presses = PageWork::presses().value(name);
        for (const QString &press : presses) {
            QVERIFY2(
                QTest::qWaitFor([&] { return pressShown(harness, topPage(root), press); }, kTryLimitMs),
                qPrintable(name + u' ' + press));
            QVERIFY2(Outcome::waitFor([&] { return atRest(model, root); }),
                     qPrintable(name + u' ' + press));
            harness.settle(100);
            QVERIFY(!harness
                         .savePng(QStringLiteral("seeded-") + name + QStringLiteral("-after-") +
                                  QString(press).replace(u':', u'-'))
                         .isEmpty());
            for (QObject *popup : openPopups(harness.window())) {
                faults << cutsThroughout(popup->property("contentItem").value<QQuickItem *>(),
                                         name + QStringLiteral(" after ") + press);
                QMetaObject::invokeMethod(popup, "close");
                QTRY_VERIFY(!popup->property("visible").toBool());
            }
        }
        if (openedFolders.contains(name)) {
            const auto &[rowName, folder] = openedFolders.value(name);
            Found<QQuickItem> row;
            QVERIFY2(
                QTest::qWaitFor(
                    [&] { return (row = shownTextNamed(topPage(root), rowName, folder)).get(); },
                    kTryLimitMs),
                qPrintable(name + QStringLiteral(": no row ") + folder));
            (void)ScreenQuery::scrollIntoView(row);
            harness.settle(50);
            QVERIFY(ScreenQuery::clickItem(harness.window(), row));
            // Opened: its row is gone, its own items listed in its place.
            QVERIFY2(
                Outcome::waitFor([&] {
                    return !shownTextNamed(topPage(root), rowName, folder).get() &&
                           atRest(model, root);
                }),
                qPrintable(name + QStringLiteral(": ") + folder + QStringLiteral(" not opened")));
            harness.settle(100);
            QVERIFY(!harness.savePng(QStringLiteral("seeded-") + name + u'-' + folder).isEmpty());
        }
        harness.settle(100);
        for (const QString &b : buttonsOutside(harness.window(), root))
            faults << name + QStringLiteral(": button out of the window: ") + b;
        // What a scan the walk pressed produced is in sight.
        if (!presses.isEmpty())
            faults << resultsOutOfSight(topPage(root), name);
        QVERIFY(!harness.savePng(QStringLiteral("seeded-") + name).isEmpty());
        // The look at rest, scrolled to the top: nothing the walk scrolled lies under a control
        // that floats over the page.
        for (QQuickItem *scroller : ScreenQuery::findItems(
                 root, [](QQuickItem *i) { return i->inherits("QQuickFlickable") && shown(i); }))
            scroller->setProperty("contentY", scroller->property("originY"));
        harness.settle(50);
        faults << lookFaults(root, name);
        faults << cutsThroughout(root, name);
        faults << sheetCuts(harness, topPage(root), name, database);
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n') +
                                              QStringLiteral("\n(%1 in all)").arg(faults.size())));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // With the largest text size, in the smallest and a large window, on every page: no
    // button leaves the window, and no title of the sidebar, the Workbench tiles or the
    // settings sheet's tabs has to end in an ellipsis. A row for each page and the settings
    // sheet, over one window of each size.
    void everyPageHoldsItsText_data() { addPageRows({QSize(980, 640), QSize(1600, 1000)}, true); }
    void everyPageHoldsItsText()
    {
        QFETCH(QSize, size);
        QFETCH(QString, page);
        Window &window = windowAt(size, 4);
        QVERIFY(window.loaded);
        AppModel &model = window.model;
        ScreenHarness &harness = window.harness;
        QQuickItem *root = window.root();
        QStringList faults;
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        if (page.isEmpty()) {
            // The settings sheet: every tab whole, its buttons inside the window.
            model.select(Nav::dashboard());
            model.setShowSettings(true);
            QObject *sheet = harness.root()->findChild<QObject *>(QStringLiteral("settingsPopup"));
            QTRY_VERIFY(sheet->property("opened").toBool());
            harness.settle(100);
            QQuickItem *sheetItem = sheet->property("contentItem").value<QQuickItem *>();
            QObject *settings = sheetItem->property("item").value<QObject *>();
            QVERIFY(settings);
            for (int tab = 0; tab < 3; ++tab) {
                settings->setProperty("page", tab);
                harness.settle(100);
                const QString name = QStringLiteral("settings page ") + QString::number(tab);
                faults << cutsIn(sheetItem, name);
                for (const QString &b : buttonsOutside(harness.window(), sheetItem))
                    faults << name + QStringLiteral(": button out of the window: ") + b;
                // A picker's shown value is an editor that clips rather than elides.
                for (QQuickItem *box : ScreenQuery::findItems(
                         sheetItem, [](QQuickItem *i) { return i->inherits("QQuickComboBox"); })) {
                    auto *shownValue = box->property("contentItem").value<QQuickItem *>();
                    if (shown(box) && shownValue &&
                        shownValue->property("contentWidth").toReal() >
                            shownValue->width() - shownValue->property("leftPadding").toReal() -
                                shownValue->property("rightPadding").toReal() + 1)
                        faults << name + QStringLiteral(": picker value cut: ") +
                                      box->property("displayText").toString();
                }
                QVERIFY(!harness
                             .savePng(QStringLiteral("largest-text-settings-") +
                                      QString::number(tab) + u'-' + tag)
                             .isEmpty());
            }
            model.setShowSettings(false);
            QTRY_VERIFY(!sheet->property("visible").toBool());
        } else {
            const std::optional<WindowPages::Page> shownPage = pageNamed(page);
            QVERIFY(shownPage);
            const QString database = window.home.file(QStringLiteral("Databases/sms.db"));
            // Column names as a phone's own tables have them, each a word.
            if (!QFileInfo::exists(database))
                QVERIFY(execSql(
                    database, "CREATE TABLE message (ROWID INTEGER, guid TEXT, text TEXT, "
                              "handle_id INTEGER, service_center TEXT, "
                              "cache_has_attachments INTEGER, is_from_me INTEGER, "
                              "date_delivered INTEGER);"
                              "INSERT INTO message VALUES (1, 'g1', 'hello', 2, 'SMS', 0, 1, 0);"));
            QVERIFY2(WindowPages::show(model, root, *shownPage), qPrintable(page));
            QVERIFY2(Outcome::waitFor([&] { return atRest(model, root); }), qPrintable(page));
            harness.settle(100);
            faults << scrolledFromTop(topPage(root), page);
            for (const QString &press : freshHomePresses.value(page)) {
                QVERIFY2(QTest::qWaitFor([&] { return pressShown(harness, topPage(root), press); },
                                         kTryLimitMs),
                         qPrintable(page + u' ' + press));
                QVERIFY2(Outcome::waitFor([&] { return atRest(model, root); }),
                         qPrintable(page + u' ' + press));
                harness.settle(100);
                QVERIFY(!harness
                             .savePng(QStringLiteral("largest-text-") + page +
                                      QStringLiteral("-after-") + press + u'-' + tag)
                             .isEmpty());
            }
            for (const QString &b : buttonsOutside(harness.window(), root))
                faults << page + QStringLiteral(": button out of the window: ") + b;
            faults << cutsIn(root, page);
            faults << lookFaults(root, page);
            faults << sheetCuts(harness, topPage(root), page, database);
            for (const QString &t : elidedUnder(findItem(root, "sidebar")))
                faults << page + QStringLiteral(": sidebar title cut: ") + t;
            // A category's header keeps its subtitle a readable column: its action goes under
            // the text rather than squeezing it to a word a line.
            if (!shownPage->module) {
                auto subtitle = findItem(topPage(root), "subtitle");
                if (subtitle && shown(subtitle) && subtitle->width() < 200)
                    faults << page + QStringLiteral(": header subtitle squeezed to ") +
                                  QString::number(subtitle->width()) + QStringLiteral(" px");
            }
            if (shownPage->nav == Nav::toolkit() && !shownPage->module) {
                for (QQuickItem *card : ScreenQuery::itemsOfType(topPage(root), "ToolCard"))
                    for (const QString &t : elidedUnder(card))
                        faults << page + QStringLiteral(": tile title cut: ") + t;
                QVERIFY(!harness.savePng(QStringLiteral("largest-text-toolkit-") + tag).isEmpty());
            }
            // Updates' "Not checked" line can be scrolled clear of the status bar.
            if (page == u"updates") {
                auto scroller = findItem(root, "updatesPage");
                QQuickItem *content = scroller->property("contentItem").value<QQuickItem *>();
                auto line = findItem(scroller, "emptyDescription");
                if (line && shown(line)) {
                    const QRectF box = line->mapRectToItem(content, line->boundingRect());
                    if (box.bottom() > scroller->property("contentHeight").toReal())
                        faults << page + QStringLiteral(": the \"Not checked\" line lies "
                                                        "beyond where the page scrolls");
                }
            }
            if (page == u"largeFiles" || page == u"updates" || page == u"dashboard" ||
                page == u"privacy")
                QVERIFY(!harness.savePng(QStringLiteral("largest-text-") + page + u'-' + tag)
                             .isEmpty());
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n') +
                                              QStringLiteral("\n(%1 in all)").arg(faults.size())));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // No text is drawn smaller at the largest text size than at the standard one, on any
    // page or in the settings sheet, in the smallest and a large window: nothing around a text
    // scales it down, and no text shrinks itself to fit. A row for each page and the settings
    // sheet, over one window of each size.
    void noTextDrawnSmaller_data() { addPageRows({QSize(980, 640), QSize(1600, 1000)}, true); }
    void noTextDrawnSmaller()
    {
        QFETCH(QSize, size);
        QFETCH(QString, page);
        Window &window = windowAt(size, 0);
        QVERIFY(window.loaded);
        AppModel &model = window.model;
        ScreenHarness &harness = window.harness;
        QQuickItem *root = window.root();
        QStringList faults;
        if (page.isEmpty()) {
            model.select(Nav::dashboard());
            model.setShowSettings(true);
            QObject *sheet = harness.root()->findChild<QObject *>(QStringLiteral("settingsPopup"));
            QTRY_VERIFY(sheet->property("opened").toBool());
            QQuickItem *sheetItem = sheet->property("contentItem").value<QQuickItem *>();
            for (int tab = 0; tab < 3; ++tab) {
                sheetItem->property("item").value<QObject *>()->setProperty("page", tab);
                for (const QString &smaller : drawnSmallerAtLargest(harness, sheetItem))
                    faults << QStringLiteral("settings page %1: ").arg(tab) + smaller;
            }
            model.setShowSettings(false);
            QTRY_VERIFY(!sheet->property("visible").toBool());
        } else {
            const std::optional<WindowPages::Page> shownPage = pageNamed(page);
            QVERIFY(shownPage);
            QVERIFY2(WindowPages::show(model, root, *shownPage), qPrintable(page));
            for (const QString &smaller : drawnSmallerAtLargest(harness, root))
                faults << page + QStringLiteral(": ") + smaller;
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The same on every step of the onboarding sheet in the smallest window.
    void onboardingTextNeverSmaller()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(980, 640)));
        QStringList faults;
        QVERIFY(WindowPages::walkOnboarding(harness.window(), [&](QQuickItem *inside, int step) {
            for (const QString &smaller : drawnSmallerAtLargest(harness, inside))
                faults << QStringLiteral("onboarding step %1: ").arg(step) + smaller;
        }));
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A path in a sentence that wraps: the check finds a word broken in its middle when the
    // text breaks anywhere ("node_m" / "odules"), and none when it breaks words only where
    // there is no other place, as every text of the app now does.
    void brokenWordsFound_data()
    {
        QTest::addColumn<QString>("wrap");
        QTest::addColumn<bool>("broken");
        QTest::newRow("anywhere") << QStringLiteral("Text.WrapAnywhere") << true;
        QTest::newRow("at a word's end, else anywhere")
            << QStringLiteral("Text.WrapAtWordBoundaryOrAnywhere") << false;
    }
    void brokenWordsFound()
    {
        QFETCH(QString, wrap);
        QFETCH(bool, broken);
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nItem { width: 300; height: 300; Text { width: 230; "
                          "wrapMode: " +
                              wrap.toLatin1() +
                              "; text: \"Every report in ~/photo-editor-web/packages/"
                              "design-system/node_modules goes to the Trash.\" } }",
                          QUrl());
        view.setContent(QUrl(), &component, component.create());
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(!TextFit::brokenWords(view.rootObject()).isEmpty(), broken);
    }

    // In the smallest window with the largest text a tool opens at its top, its own title
    // first; what it says when it has nothing to show (a cleaning list's reason, Updates' "Not
    // checked" line) comes into sight once the user scans again, not below the fold under the
    // footer.
    void emptyStateInSight_data()
    {
        QTest::addColumn<int>("module");
        QTest::newRow("large files") << int(Module::LargeFiles);
        QTest::newRow("developer caches") << int(Module::DevCaches);
        QTest::newRow("system junk") << int(Module::System);
        QTest::newRow("updates") << int(Module::Updates);
        QTest::newRow("app leftovers") << int(Module::Orphans);
        QTest::newRow("install receipts") << int(Module::Receipts);
        QTest::newRow("duplicates") << int(Module::Duplicates);
        QTest::newRow("ai caches") << int(Module::Ai);
        QTest::newRow("developer tools") << int(Module::DevTools);
        QTest::newRow("background services") << int(Module::Services);
    }
    void emptyStateInSight()
    {
        QFETCH(int, module);
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module(module));
        QQuickItem *root = harness.rootItem();
        const auto reason = [&] {
            auto line = ScreenQuery::findVisibleItem(topPage(root), "emptyDescription");
            return line && !line->property("text").toString().isEmpty() ? line : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reason() && atRest(model, root), kTryLimitMs);
        harness.settle(100);
        const QStringList opened = scrolledFromTop(topPage(root), QStringLiteral("on opening"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(u'\n')));
        // Scanned again by the user's own press: the outcome comes into sight.
        const QString scan = Module(module) == Module::Updates ? QStringLiteral("checkButton")
                                                               : QStringLiteral("text:Scan Now");
        QVERIFY(QTest::qWaitFor([&] { return pressShown(harness, topPage(root), scan); }, kTryLimitMs));
        QTRY_VERIFY_WITH_TIMEOUT(reason() && atRest(model, root), kTryLimitMs);
        QTRY_VERIFY2(inSight(reason()), qPrintable(reason()->property("text").toString()));
        QVERIFY(
            !harness.savePng(QStringLiteral("largest-text-empty-") + Modules::toRaw(Module(module)))
                 .isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Page Down reads the page, also while a sidebar row holds the keyboard (as one does when
    // the window opens): at the largest text the sidebar scrolls too, and stays where it is.
    void pageDownReadsThePage()
    {
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QVERIFY(
            WindowPages::show(model, root, {QStringLiteral("dashboard"), Nav::dashboard(), {}}));
        QTRY_VERIFY_WITH_TIMEOUT(atRest(model, root), kTryLimitMs);
        harness.settle(100);
        const auto scrollers = [](QQuickItem *under) {
            return ScreenQuery::findItems(under, [](QQuickItem *i) {
                return i->inherits("QQuickFlickable") && shown(i) &&
                       i->property("contentHeight").toReal() > i->height() + 1;
            });
        };
        auto sidebar = findItem(root, "sidebar");
        QVERIFY(sidebar);
        const QList<QQuickItem *> places = scrollers(sidebar);
        const QList<QQuickItem *> page = scrollers(topPage(root));
        QVERIFY2(!places.isEmpty(), "the sidebar does not scroll at the largest text");
        QVERIFY2(!page.isEmpty(), "the page does not scroll at the largest text");
        auto row = findItem(sidebar, "row-dashboard");
        QVERIFY(row);
        row->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(row->hasActiveFocus());
        const qreal placesAt = places.constFirst()->property("contentY").toReal();
        QTest::keyClick(harness.window(), Qt::Key_PageDown);
        harness.settle(50);
        QCOMPARE(places.constFirst()->property("contentY").toReal(), placesAt);
        QVERIFY(std::any_of(page.cbegin(), page.cend(), [](QQuickItem *scroller) {
            return scroller->property("contentY").toReal() >
                   scroller->property("originY").toReal() + 1;
        }));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The onboarding sheet in the smallest window with the largest text: on every page the
    // badges' glows stay inside what clips them, and no button leaves the window.
    void onboardingGlowsStayWhole()
    {
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(980, 640)));
        QStringList faults;
        QVERIFY(WindowPages::walkOnboarding(harness.window(), [&](QQuickItem *inside, int step) {
            harness.settle(100);
            const QString name = QStringLiteral("onboarding step ") + QString::number(step);
            // Glow badges: every item with a glow's blur.
            const QList<QQuickItem *> badges = ScreenQuery::findItems(inside, [](QQuickItem *i) {
                return shown(i) && i->metaObject()->indexOfProperty("glowBlur") >= 0;
            });
            for (QQuickItem *badge : badges) {
                const QRectF box = badge->mapRectToScene(badge->boundingRect());
                const qreal factor = box.height() / badge->height();
                const qreal reach = (badge->property("glowWidth").toReal() / 2 *
                                         badge->property("pulseScale").toReal() +
                                     badge->property("glowBlur").toReal()) *
                                    factor;
                QQuickItem *clipper = badge->parentItem();
                while (clipper && !clipper->clip())
                    clipper = clipper->parentItem();
                const QRectF room = clipper ? clipper->mapRectToScene(clipper->boundingRect())
                                            : QRectF(0, 0, 980, 640);
                if (box.center().y() - reach < room.top() - 0.5 ||
                    box.center().y() + reach > room.bottom() + 0.5)
                    faults << name + QStringLiteral(": a badge's glow is cut");
            }
            for (const QString &b : buttonsOutside(harness.window(), inside))
                faults << name + QStringLiteral(": button out of the window: ") + b;
            faults << cutsIn(inside, name);
            if (harness
                    .savePng(QStringLiteral("largest-text-onboarding-") + QString::number(step) +
                             QStringLiteral("-980x640"))
                    .isEmpty())
                faults << name + QStringLiteral(": its picture could not be written");
        }));
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestLargestTextLayout)
#include "tst_LargestTextLayout.moc"
