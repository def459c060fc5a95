#include "ChooserDriver.h"

#include "ChooserPanel.h"
#include "FileChooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <optional>

namespace {

// A loaded machine can take seconds to show a dialog or list a folder.
constexpr int kPatience = 30000;

QAbstractItemView *shownRows(ChooserPanel *panel)
{
    QAbstractItemView *view = panel->rows();
    return view && view->isVisible() ? view : nullptr;
}

QList<QModelIndex> indexesShowing(ChooserPanel *panel, const QString &text)
{
    QList<QModelIndex> found;
    QAbstractItemView *view = shownRows(panel);
    if (!view || !view->model())
        return found;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.data().toString() == text)
            found.append(index);
    }
    // Top first, as the eye reads them.
    std::sort(found.begin(), found.end(), [view](const QModelIndex &a, const QModelIndex &b) {
        return view->visualRect(a).top() < view->visualRect(b).top();
    });
    return found;
}

// A click where a user clicks: through the dialog's window, so a box over it takes it.
void clickAt(QWidget *widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, modifiers, widget->mapTo(top, at));
}

QPushButton *acceptButton(ChooserPanel *panel)
{
    auto *box = panel->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!box)
        return nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// Key by key as a keyboard sends them: ASCII by its key, anything else (an escape's U+FFFD, a
// letter of another script) as the text of a key the keyboard has no code for, as an input
// method sends it.
void typeText(QWidget *field, const QString &text)
{
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const QChar c = text.at(at);
        if (length == 1 && c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text.mid(at, length),
                                Qt::NoModifier);
        at += length;
    }
}

} // namespace

namespace ChooserDriver {

ChooserPanel *shownPanel(QObject *chooser)
{
    auto *fileChooser = qobject_cast<FileChooser *>(chooser);
    if (!fileChooser)
        return nullptr;
    ChooserPanel *panel = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            panel = qobject_cast<ChooserPanel *>(fileChooser->panel());
            return panel && panel->isVisible() && shownRows(panel) && panel->windowHandle() &&
                   panel->windowHandle()->isExposed();
        },
        kPatience);
    return panel && panel->isVisible() ? panel : nullptr;
}

QAbstractItemView *rows(ChooserPanel *panel)
{
    return shownRows(panel);
}

bool goTo(ChooserPanel *panel, const QString &folder, const QList<QString> &expected)
{
    const QString wanted = QDir::cleanPath(folder);
    if (QDir::cleanPath(panel->directory().path()) != wanted)
        panel->goTo(QFile::encodeName(wanted));
    return QTest::qWaitFor(
        [&] {
            if (!shownRows(panel) || panel->isListing() ||
                QDir::cleanPath(panel->directory().path()) != wanted)
                return false;
            for (const QString &name : expected) {
                if (indexesShowing(panel, name).isEmpty())
                    return false;
            }
            return true;
        },
        kPatience);
}

int rowsShowing(ChooserPanel *panel, const QString &text)
{
    return int(indexesShowing(panel, text).size());
}

namespace {

// The row that shows text (the n-th of them), scrolled into sight and laid out there.
std::optional<QPersistentModelIndex> rowInSight(ChooserPanel *panel, const QString &text, int nth)
{
    const QList<QModelIndex> found = indexesShowing(panel, text);
    QAbstractItemView *view = shownRows(panel);
    if (!view || nth >= found.size())
        return std::nullopt;
    view->scrollTo(found.at(nth));
    const QPersistentModelIndex row(found.at(nth));
    // Where the row is once the list has laid itself out, which it does a moment later.
    if (!QTest::qWaitFor(
            [&] {
                const QRect box = view->visualRect(row);
                return row.isValid() && box.isValid() &&
                       view->viewport()->rect().contains(box.center());
            },
            kPatience))
        return std::nullopt;
    return row;
}

bool isHighlighted(ChooserPanel *panel, const QPersistentModelIndex &row)
{
    return row.isValid() &&
           shownRows(panel)->selectionModel()->isRowSelected(row.row(), row.parent());
}

} // namespace

bool clickRow(ChooserPanel *panel, const QString &text, int nth, Qt::KeyboardModifiers modifiers)
{
    const std::optional<QPersistentModelIndex> row = rowInSight(panel, text, nth);
    if (!row)
        return false;
    QAbstractItemView *view = shownRows(panel);
    clickAt(view->viewport(), view->visualRect(*row).center(), modifiers);
    return QTest::qWaitFor([&] { return isHighlighted(panel, *row); }, kPatience);
}

bool clickLeavesRowUnchosen(ChooserPanel *panel, const QString &text)
{
    const std::optional<QPersistentModelIndex> row = rowInSight(panel, text, 0);
    if (!row)
        return false;
    QAbstractItemView *view = shownRows(panel);
    // The click is delivered before mouseClick returns; what it posted is handled too.
    clickAt(view->viewport(), view->visualRect(*row).center());
    QCoreApplication::processEvents();
    return !isHighlighted(panel, *row);
}

void pressKey(ChooserPanel *panel, int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(panel->windowHandle(), Qt::Key(key), modifiers);
}

bool typePath(ChooserPanel *panel, const QString &text, bool pressReturn)
{
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("pathEdit"));
    if (!field)
        return false;
    field->setFocus(Qt::ShortcutFocusReason);
    if (!QTest::qWaitFor([field] { return field->hasFocus(); }, kPatience))
        return false;
    // Typed over what it shows, key by key; an empty text clears it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        typeText(field, text);
    if (field->text() != text)
        return false;
    if (pressReturn)
        pressKey(panel, Qt::Key_Return);
    return true;
}

QString pathField(ChooserPanel *panel)
{
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("pathEdit"));
    return field ? field->text() : QString();
}

QString note(ChooserPanel *panel)
{
    auto *label = panel->findChild<QLabel *>(QStringLiteral("statusNote"));
    return label && label->isVisible() ? label->text() : QString();
}

bool typeName(ChooserPanel *panel, const QString &name)
{
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!field)
        return false;
    field->setText(name);
    return true;
}

QString nameField(ChooserPanel *panel)
{
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return field ? field->text() : QString();
}

QString acceptText(ChooserPanel *panel)
{
    QPushButton *button = acceptButton(panel);
    return button ? button->text() : QString();
}

bool acceptEnabled(ChooserPanel *panel)
{
    QPushButton *button = acceptButton(panel);
    return button && button->isEnabled();
}

bool pressAccept(ChooserPanel *panel)
{
    QPushButton *button = acceptButton(panel);
    if (!button || !button->isEnabled())
        return false;
    clickAt(button, button->rect().center());
    return true;
}

bool focusAccept(ChooserPanel *panel)
{
    QPushButton *button = acceptButton(panel);
    if (!button)
        return false;
    button->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([button] { return button->hasFocus(); }, kPatience);
}

QString takeRefusal()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->objectName() == u"chooserRefusal" && box->isVisible()) {
            const QString text = box->text();
            box->close();
            return text;
        }
    }
    return {};
}

bool answerReplace(bool replace)
{
    QMessageBox *question = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->objectName() == u"chooserReplace" && box->isVisible())
                    question = box;
            }
            return question != nullptr;
        },
        kPatience);
    if (!question)
        return false;
    QAbstractButton *button = question->button(replace ? QMessageBox::Yes : QMessageBox::Cancel);
    if (!button)
        return false;
    clickAt(button, button->rect().center());
    return true;
}

bool choose(QObject *chooser, const QString &folder, const QString &highlight)
{
    ChooserPanel *panel = shownPanel(chooser);
    if (!panel || !goTo(panel, folder, highlight.isEmpty() ? QList<QString>{} : QList{highlight}))
        return false;
    if (!highlight.isEmpty() && !clickRow(panel, highlight))
        return false;
    if (!pressAccept(panel))
        return false;
    return QTest::qWaitFor([&] { return !chooser->property("visible").toBool(); }, kPatience);
}

bool save(QObject *chooser, const QString &folder, const QString &name)
{
    ChooserPanel *panel = shownPanel(chooser);
    if (!panel || !goTo(panel, folder) || !typeName(panel, name) || !pressAccept(panel))
        return false;
    return QTest::qWaitFor([&] { return !chooser->property("visible").toBool(); }, kPatience);
}

bool cancel(QObject *chooser)
{
    ChooserPanel *panel = shownPanel(chooser);
    if (!panel)
        return false;
    pressKey(panel, Qt::Key_Escape);
    return QTest::qWaitFor([&] { return !chooser->property("visible").toBool(); }, kPatience);
}

} // namespace ChooserDriver
