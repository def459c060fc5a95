#include "ChooserPanel.h"

#include "Continuation.h"
#include "FolderRowsModel.h"
#include "NativePath.h"
#include "WorkPool.h"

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
#include <QToolButton>
#include <QTreeView>
#include <QtConcurrent>

#include <sys/stat.h>

namespace {

bool isFolderPath(const QByteArray &path)
{
    struct stat st = {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const QByteArray &path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0;
}

// A path as text for the path field and the tests: escaped where it is not text.
QString asText(const QByteArray &path)
{
    return NativePath::isText(path) ? QFile::decodeName(path) : NativePath::shown(path);
}

} // namespace

ChooserPanel::ChooserPanel(const Settings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_model(new FolderRowsModel(this))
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

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusNote"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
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
    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    const QString acceptText = !settings.acceptLabel.isEmpty() ? settings.acceptLabel
                               : settings.mode == Mode::Save   ? QStringLiteral("Save")
                               : settings.mode == Mode::Folder ? QStringLiteral("Choose")
                                                               : QStringLiteral("Open");
    m_accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    grid->addWidget(buttons, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    connect(buttons, &QDialogButtonBox::accepted, this, &ChooserPanel::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChooserPanel::reject);
    connect(m_up, &QToolButton::clicked, this, [this] { goTo(FolderListing::parentOf(m_folder)); });
    connect(m_path, &QLineEdit::returnPressed, this, [this] {
        const QByteArray typed = QFile::encodeName(m_path->text());
        if (isFolderPath(typed))
            goTo(typed);
        else
            refuse(QStringLiteral("“%1” is no folder.").arg(NativePath::visible(typed)));
    });
    connect(m_rows, &QTreeView::doubleClicked, this, &ChooserPanel::openRow);
    connect(m_rows->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChooserPanel::rowsChosen);
    connect(m_model, &FolderRowsModel::filled, this, [this] {
        if (!m_reading) {
            updateStatus();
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

void ChooserPanel::goTo(const QByteArray &folder)
{
    m_folder = folder;
    m_path->setText(asText(folder));
    m_up->setEnabled(FolderListing::parentOf(folder) != folder);
    m_reading = true;
    m_model->clear();
    m_unreadable = false;
    m_notText = 0;
    updateStatus();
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

void ChooserPanel::updateStatus()
{
    QString text;
    if (m_reading)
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
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

QList<int> ChooserPanel::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_rows->selectionModel()->selectedRows(FolderRowsModel::Name))
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ChooserPanel::rowsChosen()
{
    // A file row highlighted puts its name in the name field, as the name taken.
    if (!m_name)
        return;
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    const FolderListing::Entry &e = m_model->entry(rows.first());
    if (!e.isDir)
        m_name->setText(e.shown);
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

ChooserPanel::Answer ChooserPanel::answer() const
{
    Answer answer;
    const QList<int> rows = selectedRows();
    QList<QByteArray> files;
    QByteArray folderRow;
    for (int row : rows) {
        const FolderListing::Entry &e = m_model->entry(row);
        const QByteArray path = FolderListing::joined(m_folder, e.name);
        if (e.isDir && folderRow.isEmpty())
            folderRow = path;
        else if (!e.isDir)
            files.append(path);
    }
    if (m_settings.mode == Mode::Folder) {
        answer.paths = {folderRow.isEmpty() ? m_folder : folderRow};
        return answer;
    }
    // A name typed that is not the highlighted row's is what the user means.
    QString typed = m_name ? m_name->text() : QString();
    if (rows.size() == 1 && !m_model->entry(rows.first()).isDir &&
        typed == m_model->entry(rows.first()).shown)
        typed.clear();
    if (m_settings.mode != Mode::Save && typed.isEmpty()) {
        if (!files.isEmpty())
            answer.paths = files;
        else if (!folderRow.isEmpty())
            answer.enter = folderRow;
        else
            answer.refusal = QStringLiteral("Nothing is chosen.");
        return answer;
    }
    if (m_settings.mode == Mode::Save && typed.isEmpty() && !files.isEmpty())
        typed = m_model->entry(rows.first()).shown;
    if (typed.isEmpty()) {
        answer.refusal = QStringLiteral("Type a name for the file.");
        return answer;
    }
    if (m_settings.mode == Mode::Save && !m_settings.defaultSuffix.isEmpty() &&
        !typed.section(u'/', -1).contains(u'.'))
        typed += u'.' + m_settings.defaultSuffix;
    const QByteArray named = typed.startsWith(u'/')
                                 ? QFile::encodeName(typed)
                                 : FolderListing::joined(m_folder, QFile::encodeName(typed));
    if (isFolderPath(named)) {
        answer.enter = named;
        return answer;
    }
    if (m_settings.mode != Mode::Save && !exists(named)) {
        answer.refusal = QStringLiteral("“%1” is not there.").arg(NativePath::visible(named));
        return answer;
    }
    answer.paths = {named};
    return answer;
}

QStringList ChooserPanel::selectedFiles() const
{
    QStringList files;
    for (const QByteArray &path : answer().paths)
        files << asText(path);
    return files;
}

void ChooserPanel::accept()
{
    const Answer taken = answer();
    if (!taken.enter.isEmpty()) {
        if (m_name && m_settings.mode != Mode::Save)
            m_name->clear();
        goTo(taken.enter);
        return;
    }
    if (!taken.refusal.isEmpty()) {
        refuse(taken.refusal);
        return;
    }
    for (const QByteArray &path : taken.paths) {
        if (!m_settings.takesAnyName && !NativePath::isText(path)) {
            refuse(QStringLiteral("“%1” has a name that can't be shown as text, and only names "
                                  "that can are taken here. Rename it, then choose again.")
                       .arg(NativePath::visible(path)));
            return;
        }
    }
    struct stat target = {};
    if (m_settings.mode == Mode::Save && !m_replaceAgreed &&
        ::stat(taken.paths.constFirst().constData(), &target) == 0) {
        askToReplace(taken.paths.constFirst());
        return;
    }
    m_replaceAgreed = false;
    take(taken.paths);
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
    // It names files: drawn as written, never as markup.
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
