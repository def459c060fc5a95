#include "ChooserPanel.h"

#include "ChooserChoice.h"
#include "ChooserNote.h"
#include "Continuation.h"
#include "FolderRowsModel.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "TypedPath.h"
#include "WorkPool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QtConcurrent>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// A path as text for the path field and the tests: escaped where it is not text.
QString asText(const QByteArray &path)
{
    return ChooserChoice::folderText(path);
}

} // namespace

ChooserPanel::ChooserPanel(const Settings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_home(QFile::encodeName(homeFolder())),
      m_model(new FolderRowsModel(this))
{
    setWindowTitle(settings.title);
    m_model->setTextOnly(!settings.takesAnyName);

    auto *grid = new QGridLayout(this);
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("toParentButton"));
    m_up->setText(QStringLiteral("Up"));
    m_up->setToolTip(QStringLiteral("The folder this one is in"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("pathEdit"));
    m_path->setAccessibleName(QStringLiteral("Folder"));
    m_path->setToolTip(QStringLiteral("Type a folder and press Return to go there"));
    // Return here goes where the path leads; it never reaches the accept button.
    m_path->installEventFilter(this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_up);
    top->addWidget(m_path, 1);
    grid->addLayout(top, 0, 0, 1, 2);

    m_rows = new QTreeView(this);
    m_rows->setObjectName(QStringLiteral("treeView"));
    m_rows->setModel(m_model);
    m_rows->setRootIsDecorated(false);
    m_rows->setItemsExpandable(false);
    m_rows->setUniformRowHeights(true);
    m_rows->setAllColumnsShowFocus(true);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setSelectionMode(settings.mode == Mode::Files ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
    m_rows->installEventFilter(this);
    // The name takes the room; size and date as wide as their longest text, measured on the
    // font (not on the rows, of which there may be tens of thousands).
    QHeaderView *header = m_rows->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FolderRowsModel::Name, QHeaderView::Stretch);
    header->setSectionResizeMode(FolderRowsModel::Size, QHeaderView::Fixed);
    header->setSectionResizeMode(FolderRowsModel::Modified, QHeaderView::Fixed);
    grid->addWidget(m_rows, 1, 0, 1, 2);

    // It can hold a path typed: shown as typed, and never wider than the dialog.
    m_status = new ChooserNote(this);
    m_status->setObjectName(QStringLiteral("statusNote"));
    m_status->hide();
    grid->addWidget(m_status, 2, 0, 1, 2);

    int row = 3;
    if (settings.mode != Mode::Folder) {
        auto *label = new QLabel(settings.mode == Mode::Save ? QStringLiteral("Save as:")
                                                             : QStringLiteral("Name:"),
                                 this);
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("fileNameEdit"));
        label->setBuddy(m_name);
        grid->addWidget(label, row, 0);
        grid->addWidget(m_name, row, 1);
        ++row;
        if (settings.mode == Mode::Save)
            m_name->setText(settings.fileName);
    }
    if (!settings.nameFilters.isEmpty()) {
        auto *label = new QLabel(QStringLiteral("Files of type:"), this);
        m_filter = new QComboBox(this);
        m_filter->setObjectName(QStringLiteral("fileTypeCombo"));
        m_filter->addItems(settings.nameFilters);
        label->setBuddy(m_filter);
        grid->addWidget(label, row, 0);
        grid->addWidget(m_filter, row, 1);
        ++row;
        connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { goTo(m_folder); });
    }
    m_hidden = new QCheckBox(QStringLiteral("Show hidden"), this);
    m_hidden->setObjectName(QStringLiteral("showHiddenSwitch"));
    m_hidden->setToolTip(QStringLiteral("Also list items whose names start with a dot (Ctrl+H)"));
    m_hidden->setChecked(settings.showHidden);
    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    const QString acceptText = !settings.acceptLabel.isEmpty() ? settings.acceptLabel
                               : settings.mode == Mode::Save   ? QStringLiteral("Save")
                               : settings.mode == Mode::Folder ? QStringLiteral("Choose")
                                                               : QStringLiteral("Open");
    m_accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_hidden);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    grid->addLayout(bottom, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    connect(buttons, &QDialogButtonBox::accepted, this, &ChooserPanel::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChooserPanel::reject);
    connect(m_up, &QToolButton::clicked, this, [this] { goTo(FolderListing::parentOf(m_folder)); });
    // What was said of a path typed is about that path: editing it takes the note away.
    connect(m_path, &QLineEdit::textEdited, this, [this] { sayAboutPath(QString()); });
    // Whatever a field says is judged as it changes: text that names nothing turns the
    // accept button off, with why.
    connect(m_path, &QLineEdit::textChanged, this, &ChooserPanel::judge);
    if (m_name)
        connect(m_name, &QLineEdit::textChanged, this, &ChooserPanel::judge);
    connect(m_hidden, &QCheckBox::toggled, this, &ChooserPanel::setShowHidden);
    // Anywhere in the dialog, as in the desktop's own file dialogs.
    auto *hiddenKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(hiddenKey, &QShortcut::activated, m_hidden, &QCheckBox::toggle);
    connect(m_rows, &QTreeView::doubleClicked, this, &ChooserPanel::openRow);
    connect(m_rows->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChooserPanel::rowsChosen);
    connect(m_model, &FolderRowsModel::filled, this, [this] {
        if (!m_reading) {
            updateStatus();
            highlightPending();
            emit listed();
        }
    });

    sizeColumns();
    (m_name && settings.mode == Mode::Save ? static_cast<QWidget *>(m_name) : m_rows)->setFocus();
    goTo(settings.folder.isEmpty() ? QByteArray("/") : settings.folder);
}

void ChooserPanel::sizeColumns()
{
    QHeaderView *header = m_rows->header();
    const QFontMetrics metrics(m_rows->font());
    header->resizeSection(FolderRowsModel::Size,
                          metrics.horizontalAdvance(QStringLiteral("999.99 MB")) + 24);
    // The widest date of the locale's short form: every month, at its longest time.
    int dateWidth = metrics.horizontalAdvance(
        m_model->headerData(FolderRowsModel::Modified, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int month = 1; month <= 12; ++month) {
        const QDateTime sample(QDate(2026, month, 28), QTime(23, 59));
        dateWidth = std::max(
            dateWidth, metrics.horizontalAdvance(QLocale().toString(sample, QLocale::ShortFormat)));
    }
    header->resizeSection(FolderRowsModel::Modified, dateWidth + 24);
}

void ChooserPanel::changeEvent(QEvent *event)
{
    // The text size the app's text follows: the columns follow it too.
    if (event->type() == QEvent::FontChange)
        sizeColumns();
    QDialog::changeEvent(event);
}

QDir ChooserPanel::directory() const
{
    return QDir(asText(m_folder));
}

bool ChooserPanel::isListing() const
{
    return m_reading || m_model->isFilling();
}

void ChooserPanel::goTo(const QByteArray &where)
{
    // Always absolute and clean, so Up goes to the folder that holds it.
    const QByteArray folder = TypedPath::cleaned(
        where.startsWith('/') ? where
                              : (m_folder.isEmpty() ? QByteArray("/") : m_folder) + '/' + where);
    m_folder = folder;
    m_path->setText(asText(folder));
    m_up->setEnabled(FolderListing::parentOf(folder) != folder);
    // A path typed and still being looked up is dropped by any move.
    ++m_typed;
    m_pendingRow.clear();
    m_pathNote.clear();
    // What the rows of the folder left said no longer holds.
    if (m_name && !m_rowsSaid.isEmpty() && m_name->text() == m_rowsSaid)
        m_name->clear();
    m_rowsSaid.clear();
    m_reading = true;
    m_model->clear();
    m_unreadable = false;
    m_notText = 0;
    updateStatus();
    judge();
    FolderListing::Options options;
    options.foldersOnly = m_settings.mode == Mode::Folder;
    options.hidden = m_settings.showHidden;
    if (m_filter)
        options.patterns = FolderListing::patternsOf(m_filter->currentText());
    const quint64 listing = ++m_listing;
    // Read, filtered and sorted by a worker; a later folder's reading drops this one's.
    Continuation::after(QtConcurrent::run(workPool(), [folder, options] {
        return FolderListing::list(folder, options);
    })).then(this, [this, listing](const FolderListing::Listing &read) {
        if (listing != m_listing)
            return;
        m_reading = false;
        m_unreadable = !read.readable;
        m_notText = int(std::count_if(read.entries.cbegin(), read.entries.cend(),
                                      [](const FolderListing::Entry &e) { return !e.isText; }));
        m_model->setEntries(read.entries);
        updateStatus();
    });
}

void ChooserPanel::goToTyped()
{
    const QString text = m_path->text();
    const std::optional<QByteArray> typed = ChooserChoice::typedBytes(text, m_folder);
    if (!typed) {
        sayAboutPath(ChooserChoice::escapedTypedText(text));
        return;
    }
    const QByteArray path = TypedPath::resolve(*typed, m_folder, m_home);
    const quint64 asked = ++m_typed;
    // Looked up by a worker: a path on a share that does not answer never holds the window.
    Continuation::after(QtConcurrent::run(workPool(), [path] {
        return ChooserChoice::lookUp(path);
    })).then(this, [this, path, asked](const ChooserChoice::Found &found) {
        if (asked != m_typed)
            return;
        const QString shown = NativePath::visible(path);
        if (!found.there) {
            sayAboutPath(ChooserChoice::notThereText(path, found.error));
            return;
        }
        if (found.folder) {
            goTo(path);
            return;
        }
        if (m_settings.mode == Mode::Folder) {
            sayAboutPath(QStringLiteral("“%1” is a file, not a folder.").arg(shown));
            return;
        }
        // A file: its folder, with its row highlighted once it is listed, so the accept
        // button takes it, and only that button does. Until then (or where no row can show
        // it, hidden or filtered out) its name is in the name field as typed.
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        goTo(FolderListing::parentOf(path));
        m_name->setText(asText('/' + name).mid(1));
        m_pendingRow = name;
    });
}

void ChooserPanel::sayAboutPath(const QString &note)
{
    if (m_pathNote == note)
        return;
    m_pathNote = note;
    updateStatus();
}

void ChooserPanel::setShowHidden(bool shown)
{
    if (m_settings.showHidden == shown)
        return;
    m_settings.showHidden = shown;
    if (m_hidden->isChecked() != shown)
        m_hidden->setChecked(shown);
    // The folder listed again; a path being typed is kept as typed.
    const QString typing = m_path->text();
    const bool edited = typing != asText(m_folder);
    goTo(m_folder);
    if (edited)
        m_path->setText(typing);
}

void ChooserPanel::highlightPending()
{
    if (m_pendingRow.isEmpty())
        return;
    const int row = m_model->rowOf(m_pendingRow);
    m_pendingRow.clear();
    if (row < 0 || !(m_model->flags(m_model->index(row, 0)) & Qt::ItemIsSelectable))
        return;
    const QModelIndex index = m_model->index(row, FolderRowsModel::Name);
    m_rows->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_rows->scrollTo(index);
}

void ChooserPanel::updateStatus()
{
    QString text;
    if (!m_pathNote.isEmpty())
        text = m_pathNote;
    else if (!m_typedNote.isEmpty())
        text = m_typedNote;
    else if (m_reading)
        text = QStringLiteral("Reading the folder…");
    else if (m_unreadable)
        text = QStringLiteral("This folder can't be read.");
    else if (m_notText > 0 && !m_settings.takesAnyName)
        text = (m_notText == 1 ? QStringLiteral("1 item here has a name that is not UTF-8: it is "
                                                "shown escaped and can't be chosen here.")
                               : QStringLiteral("%1 items here have names that are not UTF-8: "
                                                "they are shown escaped and can't be chosen "
                                                "here.")
                                     .arg(m_notText));
    m_status->say(text);
}

QList<int> ChooserPanel::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_rows->selectionModel()->selectedRows(FolderRowsModel::Name))
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<ChooserChoice::Row> ChooserPanel::highlightedRows() const
{
    QList<ChooserChoice::Row> rows;
    for (int row : selectedRows()) {
        const FolderListing::Entry &e = m_model->entry(row);
        rows.append({e.name, e.shown, e.isDir});
    }
    return rows;
}

ChooserChoice::Input ChooserPanel::input() const
{
    ChooserChoice::Input in;
    in.mode = ChooserChoice::Mode(int(m_settings.mode));
    in.folder = m_folder;
    in.home = m_home;
    in.rows = highlightedRows();
    in.folderField = m_path->text();
    in.nameField = m_name ? m_name->text() : QString();
    in.defaultSuffix = m_settings.defaultSuffix;
    in.takesAnyName = m_settings.takesAnyName;
    return in;
}

void ChooserPanel::rowsChosen()
{
    const QList<ChooserChoice::Row> rows = highlightedRows();
    // A click in the rows is a new choice: a path typed and not gone to is dropped, as the
    // field shows.
    if (!rows.isEmpty() && m_path->text() != asText(m_folder)) {
        m_path->setText(asText(m_folder));
        sayAboutPath(QString());
    }
    // The name field says what the rows are; what they said before goes with them, while a
    // name typed there stays until a file row is highlighted.
    if (m_name) {
        const QString say = ChooserChoice::rowsSay(rows);
        if (!say.isEmpty() || m_name->text() == m_rowsSaid)
            m_name->setText(say);
        m_rowsSaid = say;
    }
    judge();
}

void ChooserPanel::judge()
{
    const ChooserChoice::Input in = input();
    const quint64 asked = ++m_judged;
    m_judging = ChooserChoice::readsTyping(in);
    if (!m_judging) {
        showJudged(ChooserChoice::decide(in, {}));
        return;
    }
    // Typed text is looked up by a worker; until the answer is back the button stays as it
    // was, and a press decides again on its own.
    Continuation::after(QtConcurrent::run(workPool(), [in] {
        return ChooserChoice::decide(in, ChooserChoice::lookUp);
    })).then(this, [this, asked](const ChooserChoice::Answer &answer) {
        if (asked != m_judged)
            return;
        m_judging = false;
        showJudged(answer);
    });
}

void ChooserPanel::showJudged(const ChooserChoice::Answer &answer)
{
    m_accept->setEnabled(!answer.typedRefused);
    const QString note = answer.typedRefused ? answer.refusal : QString();
    if (m_typedNote != note) {
        m_typedNote = note;
        updateStatus();
    }
}

void ChooserPanel::openRow(const QModelIndex &index)
{
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEnabled))
        return;
    const FolderListing::Entry &e = m_model->entry(index.row());
    if (e.isDir)
        goTo(FolderListing::joined(m_folder, e.name));
    else
        accept();
}

bool ChooserPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Return in the path field goes there; the dialog's own Return would take what is shown.
    if (watched == m_path && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            goToTyped();
            return true;
        }
    }
    // Return on a row opens it (a folder is entered, a file taken); the dialog's own Return
    // would take the highlighted folder instead of going into it.
    if (watched == m_rows && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_rows->currentIndex().isValid())
                openRow(m_rows->currentIndex());
            else
                accept();
            return true;
        }
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            goTo(FolderListing::parentOf(m_folder));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QStringList ChooserPanel::selectedFiles() const
{
    QStringList files;
    for (const QByteArray &path : ChooserChoice::decide(input(), ChooserChoice::lookUp).paths)
        files << asText(path);
    return files;
}

void ChooserPanel::accept()
{
    const ChooserChoice::Input in = input();
    const quint64 pressed = ++m_pressed;
    if (!ChooserChoice::readsTyping(in)) {
        act(ChooserChoice::decide(in, {}));
        return;
    }
    // What is taken is what the dialog shows when it is taken: where the rows or fields
    // changed meanwhile (a row typed highlighted once listed), the press is decided again.
    Continuation::after(QtConcurrent::run(workPool(), [in] {
        return ChooserChoice::decide(in, ChooserChoice::lookUp);
    })).then(this, [this, in, pressed](const ChooserChoice::Answer &answer) {
        if (pressed != m_pressed || !isVisible())
            return;
        if (in == input())
            act(answer);
        else
            accept();
    });
}

void ChooserPanel::act(const ChooserChoice::Answer &answer)
{
    using From = ChooserChoice::Answer::From;
    if (!answer.enter.isEmpty()) {
        // The name typed led there: in a save the name proposed is the one to save under.
        if (answer.from == From::NameField && m_name)
            m_name->setText(m_settings.mode == Mode::Save ? m_settings.fileName : QString());
        goTo(answer.enter);
        return;
    }
    if (answer.typedRefused) {
        showJudged(answer);
        return;
    }
    if (!answer.refusal.isEmpty()) {
        refuse(answer.refusal);
        return;
    }
    struct stat target = {};
    if (m_settings.mode == Mode::Save && !m_replaceAgreed &&
        ::stat(answer.paths.constFirst().constData(), &target) == 0) {
        askToReplace(answer.paths.constFirst());
        return;
    }
    m_replaceAgreed = false;
    take(answer.paths);
}

void ChooserPanel::take(const QList<QByteArray> &paths)
{
    m_chosen = paths;
    QDialog::accept();
}

// Said over the dialog, which stays open for another choice. No nested event loop: nothing of
// the screen below runs while one of its handlers is on the stack.
void ChooserPanel::refuse(const QString &why)
{
    emit refused(why);
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), why, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("chooserRefusal"));
    // Names from the disk in it: plain text, never laid out as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void ChooserPanel::askToReplace(const QByteArray &path)
{
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                QStringLiteral("“%1” already exists. Do you want to replace it?")
                                    .arg(NativePath::visible(path)),
                                QMessageBox::Yes | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("chooserReplace"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Replace"));
    box->setDefaultButton(QMessageBox::Cancel);
    connect(box, &QDialog::finished, this, [this](int button) {
        if (button == QMessageBox::Yes) {
            m_replaceAgreed = true;
            accept();
        }
    });
    box->open();
}
