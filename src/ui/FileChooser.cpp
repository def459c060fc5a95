#include "FileChooser.h"

#include "AppSettings.h"
#include "Appearance.h"
#include "ChooserPanel.h"
#include "ChosenPath.h"
#include "Continuation.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "ReportText.h"
#include "WorkPool.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QAbstractItemView>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtConcurrent>

#include <sys/stat.h>

namespace {

bool isFolder(const QByteArray &path)
{
    struct stat st = {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the control shows its keyboard ring now: Qt's controls say so, kit items that draw
// their ring for any focus count when they hold it.
bool showsKeyboardRing(const QQuickItem *item)
{
    if (!item)
        return false;
    const QVariant visual = item->property("visualFocus");
    return visual.isValid() ? visual.toBool() : false;
}

// The desktop's dialog, through Qt's file dialog, with one check before it takes an answer. Its
// questions and refusals are shown without a nested event loop (Qt's own overwrite question runs
// one), so nothing of the screen below runs while one of its handlers is still on the stack.
class DesktopDialog : public QFileDialog
{
public:
    DesktopDialog(FileChooser *chooser, QQuickWindow *window) : m_chooser(chooser), m_window(window)
    {
        setOption(QFileDialog::DontConfirmOverwrite, true);
    }

    // What was taken, by bytes, once accepted.
    QList<QByteArray> chosen;

protected:
    void accept() override
    {
        const Answer answer = current();
        if (!answer.refusal.isEmpty()) {
            refuse(answer.refusal);
            return;
        }
        if (acceptMode() == QFileDialog::AcceptSave && !m_replaceAgreed) {
            const QByteArray &target = answer.paths.constFirst();
            struct stat st = {};
            // What is at the name itself: a link is not a file to replace (a save refuses to
            // write through one, and says so).
            if (::lstat(target.constData(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                !S_ISLNK(st.st_mode)) {
                askToReplace(target);
                return;
            }
        }
        m_replaceAgreed = false;
        // Each name as the dialog shows it is the name on disk: the dialog's own steps follow
        // (a folder row entered instead of taken where files are chosen), and done() takes the
        // answer.
        if (answer.asShown) {
            QFileDialog::accept();
            return;
        }
        // A name that is not text: the dialog can't find it by the text it shows, so it is
        // taken here, where it can be.
        for (const QByteArray &path : answer.paths) {
            const bool folder = isFolder(path);
            if (fileMode() == QFileDialog::Directory ? !folder : folder) {
                refuse(QStringLiteral("“%1” has a name that can't be shown as text, so it can't "
                                      "be opened here. Rename it, then choose again.")
                           .arg(NativePath::visible(path)));
                return;
            }
        }
        chosen = answer.paths;
        m_taken = true;
        QFileDialog::done(QDialog::Accepted);
    }

    void done(int result) override
    {
        if (result == QDialog::Accepted && !m_taken) {
            const Answer answer = current();
            if (!answer.refusal.isEmpty()) {
                refuse(answer.refusal);
                return;
            }
            chosen = answer.paths;
        }
        m_taken = false;
        QFileDialog::done(result);
    }

private:
    struct Answer
    {
        QList<QByteArray> paths;
        QString refusal;
        // Every path is the bytes of the text the dialog shows.
        bool asShown = true;
    };

    [[nodiscard]] bool showsOwnWidgets() const
    {
        const auto *rows = findChild<QListView *>(QStringLiteral("listView"));
        return rows && isVisible();
    }

    [[nodiscard]] Answer current() const
    {
        Answer answer;
        const auto last = acceptMode() == QFileDialog::AcceptSave ? ChosenPath::Last::MayBeNew
                                                                  : ChosenPath::Last::Existing;
        const QList<QUrl> urls = selectedUrls();
        if (urls.isEmpty())
            answer.refusal = QStringLiteral("Nothing is chosen.");
        for (const QUrl &url : urls) {
            const QByteArray given = NativePath::fromUrl(url);
            const ChosenPath::Resolved resolved =
                ChosenPath::resolve(given, last, !m_chooser->takesAnyName());
            if (!resolved.refusal.isEmpty()) {
                answer.refusal = resolved.refusal;
                return answer;
            }
            answer.paths.append(resolved.path);
            answer.asShown = answer.asShown && resolved.path == given;
        }
        return answer;
    }

    // A box over the dialog, or over the app's window where the desktop's own dialog has
    // closed already.
    QMessageBox *box(const QString &text, QMessageBox::StandardButtons buttons)
    {
        const bool inside = showsOwnWidgets();
        auto *shown = new QMessageBox(QMessageBox::Warning, windowTitle(), text, buttons,
                                      inside ? this : nullptr);
        // Names from the disk in it: plain text, never laid out as rich text.
        shown->setTextFormat(Qt::PlainText);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowModality(Qt::WindowModal);
        if (!inside && m_window) {
            shown->winId();
            shown->windowHandle()->setTransientParent(m_window);
        }
        return shown;
    }

    // Said over the dialog, which stays open for another choice; the desktop's own dialog
    // has closed already, so that choice ends as cancelled.
    void refuse(const QString &why)
    {
        m_chooser->setRefusal(why);
        QMessageBox *shown = box(why, QMessageBox::Ok);
        shown->setObjectName(QStringLiteral("chooserRefusal"));
        const bool inside = showsOwnWidgets();
        shown->open();
        if (!inside)
            QFileDialog::done(QDialog::Rejected);
    }

    void askToReplace(const QByteArray &path)
    {
        QMessageBox *shown = box(QStringLiteral("“%1” already exists. Do you want to replace it?")
                                     .arg(NativePath::visible(path)),
                                 QMessageBox::Yes | QMessageBox::Cancel);
        shown->setObjectName(QStringLiteral("chooserReplace"));
        shown->button(QMessageBox::Yes)->setText(QStringLiteral("Replace"));
        shown->setDefaultButton(QMessageBox::Cancel);
        const bool inside = showsOwnWidgets();
        connect(shown, &QDialog::finished, this, [this, inside](int button) {
            if (button == QMessageBox::Yes) {
                m_replaceAgreed = true;
                accept();
            } else if (!inside) {
                QFileDialog::done(QDialog::Rejected);
            }
        });
        shown->open();
    }

    FileChooser *m_chooser;
    QPointer<QQuickWindow> m_window;
    bool m_taken = false;
    bool m_replaceAgreed = false;
};

// Qt's file dialog saves its own state into a settings file when it is destroyed: a lock file
// and a flush to the disk, which the GUI thread must never wait for while the window is in use
// (on a disk a backup is filling it takes seconds). So a desktop dialog that is done is hidden
// and kept instead; the application's end takes the windows down without that save.
void retire(QDialog *dialog)
{
    static QList<QPointer<QDialog>> kept;
    dialog->disconnect();
    dialog->hide();
    kept.removeAll(nullptr);
    kept.append(dialog);
}

// A chooser's panel once it is done with: the app's own goes, a desktop dialog is kept.
void dispose(QDialog *panel)
{
    if (qobject_cast<ChooserPanel *>(panel))
        panel->deleteLater();
    else
        retire(panel);
}

} // namespace

FileChooser::FileChooser(QObject *parent) : QObject(parent) {}

FileChooser::~FileChooser()
{
    // Its answer would reach a screen that is gone.
    if (m_panel) {
        m_panel->disconnect(this);
        m_panel->hide();
        dispose(m_panel);
    }
}

void FileChooser::setMode(Mode value)
{
    if (m_mode == value)
        return;
    m_mode = value;
    emit settingsChanged();
}

void FileChooser::setTitle(const QString &value)
{
    if (m_title == value)
        return;
    m_title = value;
    emit settingsChanged();
}

void FileChooser::setAcceptLabel(const QString &value)
{
    if (m_acceptLabel == value)
        return;
    m_acceptLabel = value;
    emit settingsChanged();
}

void FileChooser::setCurrentFolder(const QUrl &value)
{
    if (m_currentFolder == value)
        return;
    m_currentFolder = value;
    emit settingsChanged();
}

void FileChooser::setFileName(const QString &value)
{
    if (m_fileName == value)
        return;
    m_fileName = value;
    emit settingsChanged();
}

void FileChooser::setNameFilters(const QStringList &value)
{
    if (m_nameFilters == value)
        return;
    m_nameFilters = value;
    emit settingsChanged();
}

void FileChooser::setDefaultSuffix(const QString &value)
{
    if (m_defaultSuffix == value)
        return;
    m_defaultSuffix = value;
    emit settingsChanged();
}

void FileChooser::setShowHidden(bool value)
{
    if (m_showHidden == value)
        return;
    m_showHidden = value;
    emit settingsChanged();
}

void FileChooser::setTakesAnyName(bool value)
{
    if (m_takesAnyName == value)
        return;
    m_takesAnyName = value;
    emit settingsChanged();
}

QUrl FileChooser::chosenUrl() const
{
    return m_chosenUrls.isEmpty() ? QUrl() : m_chosenUrls.constFirst();
}

bool FileChooser::isVisible() const
{
    return !m_panel.isNull();
}

QDialog *FileChooser::panel() const
{
    return m_panel;
}

void FileChooser::setRefusal(const QString &why)
{
    if (m_refusal == why)
        return;
    m_refusal = why;
    emit refusalChanged();
}

QQuickItem *FileChooser::declaringItem() const
{
    for (QObject *owner = parent(); owner; owner = owner->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(owner))
            return item;
    }
    return nullptr;
}

void FileChooser::open()
{
    if (m_panel) {
        m_panel->raise();
        m_panel->activateWindow();
        return;
    }
    QQuickItem *item = declaringItem();
    m_window = item ? item->window() : nullptr;
    m_openedByKeyboard = m_window && showsKeyboardRing(m_window->activeFocusItem());
    setRefusal(QString());

    // Asked once: a platform without a dialog of its own never gets one later.
    static bool noDesktopDialog = false;
    QDialog *panel = noDesktopDialog ? nullptr : openDesktopDialog();
    if (!panel) {
        noDesktopDialog = true;
        panel = openOwnPanel();
    }
    connect(panel, &QDialog::finished, this, &FileChooser::panelFinished);
    // A chooser belongs to its screen: the screen leaving takes it along, as with a sheet.
    if (item)
        connect(item, &QQuickItem::visibleChanged, panel, [this, item] {
            if (!item->isVisible())
                close();
        });
    m_panel = panel;
    emit visibleChanged();
}

// The factor of the chosen text size: a dialog's text as large as the app's own.
static double textFactor()
{
    const auto scale = Appearance::textScaleFromRaw(AppSettings::instance()->textScale());
    return scale ? Appearance::factor(*scale) : 1.0;
}

QDialog *FileChooser::openDesktopDialog()
{
    auto *panel = new DesktopDialog(this, m_window);
    panel->setObjectName(QStringLiteral("fileChooserPanel"));
    panel->setWindowTitle(m_title);
    switch (m_mode) {
    case Mode::Folder:
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case Mode::File:
        panel->setFileMode(QFileDialog::ExistingFile);
        break;
    case Mode::Files:
        panel->setFileMode(QFileDialog::ExistingFiles);
        break;
    case Mode::Save:
        panel->setFileMode(QFileDialog::AnyFile);
        panel->setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    if (!m_acceptLabel.isEmpty())
        panel->setLabelText(QFileDialog::Accept, m_acceptLabel);
    if (!m_nameFilters.isEmpty())
        panel->setNameFilters(m_nameFilters);
    if (!m_defaultSuffix.isEmpty())
        panel->setDefaultSuffix(m_defaultSuffix);
    if (m_showHidden)
        panel->setFilter(panel->filter() | QDir::Hidden);
    panel->setDirectory(m_currentFolder.isLocalFile() ? m_currentFolder.toLocalFile()
                                                      : homeFolder());
    // The name field reads quotes as separators between several names: a proposal keeps
    // none, so what the field shows is the one name taken.
    if (m_mode == Mode::Save && !m_fileName.isEmpty())
        panel->selectFile(proposedName().replace(u'"', u'\''));
    if (m_window) {
        // Modal to the app's window, on top of it, also where the desktop shows its own.
        panel->winId();
        panel->windowHandle()->setTransientParent(m_window);
    }
    panel->open();
    // Qt made its own widgets: the platform has no dialog of its own. Qt's would read a big
    // folder on the GUI thread; the app's own does not.
    if (panel->findChild<QAbstractItemView *>()) {
        retire(panel);
        return nullptr;
    }
    return panel;
}

QDialog *FileChooser::openOwnPanel()
{
    ChooserPanel::Settings settings;
    settings.mode = ChooserPanel::Mode(int(m_mode));
    settings.title = m_title;
    settings.acceptLabel = m_acceptLabel;
    settings.folder = m_currentFolder.isLocalFile() ? NativePath::fromUrl(m_currentFolder)
                                                    : QFile::encodeName(homeFolder());
    settings.fileName = proposedName();
    settings.nameFilters = m_nameFilters;
    settings.defaultSuffix = m_defaultSuffix;
    settings.showHidden = m_showHidden;
    settings.takesAnyName = m_takesAnyName;
    auto *panel = new ChooserPanel(settings);
    panel->setObjectName(QStringLiteral("fileChooserPanel"));
    connect(panel, &ChooserPanel::refused, this, &FileChooser::setRefusal);
    // The text as large as the app's own at the chosen text size, and the dialog as much
    // larger, within the window it belongs to: its columns read whole at every size.
    const double factor = textFactor();
    if (factor != 1.0) {
        QFont font = panel->font();
        font.setPointSizeF(font.pointSizeF() * factor);
        panel->setFont(font);
    }
    QSize size = (QSizeF(kPanelSize) * factor).toSize();
    if (m_window)
        size = size.boundedTo(m_window->size() - QSize(40, 40)).expandedTo(QSize(480, 320));
    panel->resize(size);
    if (m_window) {
        panel->winId();
        panel->windowHandle()->setTransientParent(m_window);
    }
    panel->open();
    return panel;
}

QString FileChooser::proposedName() const
{
    // Whoever set it, the name shown is one the dialog takes as it is.
    return m_fileName.isEmpty() ? QString() : ReportText::proposedName(m_fileName);
}

void FileChooser::close()
{
    if (m_panel)
        m_panel->reject();
}

void FileChooser::panelFinished(int result)
{
    QDialog *panel = m_panel.data();
    if (!panel)
        return;
    m_panel.clear();
    panel->disconnect(this);
    dispose(panel);
    const auto *own = qobject_cast<ChooserPanel *>(panel);
    const QList<QByteArray> chosen =
        own ? own->chosen() : static_cast<DesktopDialog *>(panel)->chosen;
    emit visibleChanged();
    giveFocusBack(m_window, m_openedByKeyboard);
    if (result != QDialog::Accepted) {
        emit rejected();
        return;
    }
    m_chosenUrls.clear();
    // A text path as Qt's own dialogs give it (the screens read names from these URLs); one
    // that is not text with every byte escaped.
    for (const QByteArray &path : chosen)
        m_chosenUrls.append(NativePath::isText(path) ? QUrl::fromLocalFile(QFile::decodeName(path))
                                                     : NativePath::toUrl(path));
    emit chosenChanged();
    emit accepted();
}

// The app's window is active again with the keyboard where it was. A control reached by the
// keyboard shows its ring at once, as it did when the chooser opened: coming back to the
// window would otherwise count as a mouse-like return and hide it until the next Tab.
void FileChooser::giveFocusBack(QQuickWindow *window, bool keyboard)
{
    if (!window)
        return;
    const QPointer<QQuickWindow> guarded(window);
    const auto markRing = [guarded, keyboard] {
        if (!guarded || !keyboard)
            return;
        QQuickItem *focused = guarded->activeFocusItem();
        if (focused && focused->property("focusReason").isValid() && !showsKeyboardRing(focused))
            focused->setProperty("focusReason", int(Qt::TabFocusReason));
    };
    if (!window->isActive()) {
        auto *once = new QObject(this);
        connect(window, &QWindow::activeChanged, once, [guarded, once, markRing] {
            if (!guarded || !guarded->isActive())
                return;
            once->deleteLater();
            QTimer::singleShot(0, guarded, markRing);
        });
        window->requestActivate();
    } else {
        QTimer::singleShot(0, window, markRing);
    }
}
