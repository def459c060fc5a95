#pragma once

#include "ChooserChoice.h"

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QList>
#include <QStringList>

class ChooserNote;
class FolderRowsModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

// The app's own file and folder dialog, used where the desktop offers none of its own. A
// folder is listed by a worker, by its names' bytes, and shown a part at a time
// (FolderRowsModel), so a folder of tens of thousands of entries never holds the window and
// Cancel answers at once. A name that is not text is listed escaped and taken by its own
// bytes; a tool that works with paths as text only sees such rows but can't choose them.
//
// What it takes is decided in one place (ChooserChoice) from the highlighted rows, by their
// bytes, and a field's text where it says other than the rows do: text that names nothing
// turns the accept button off and says why under the rows; the folder shown is taken only
// when nothing is typed or highlighted. A folder row opened (double-click, Return) is
// entered. A refusal of a press is said over the dialog, which stays open.
//
// Return in the path field goes where the path leads and takes nothing: an existing folder is
// opened (the accept button then takes it), a file is opened in its folder with its name as
// the one taken, and a path that is not there is said so under the rows while the dialog
// stays where it is. "~" starts at the home folder and any other relative path at the folder
// shown. Hidden items are listed on request ("Show hidden", Ctrl+H).
class ChooserPanel : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Folder, File, Files, Save };

    struct Settings
    {
        Mode mode = Mode::Folder;
        QString title;
        QString acceptLabel; // the dialog's own when empty
        QByteArray folder;   // where it opens
        QString fileName;    // Save: the name it proposes
        QStringList nameFilters;
        QString defaultSuffix;
        bool showHidden = false;
        bool takesAnyName = false;
    };

    explicit ChooserPanel(const Settings &settings, QWidget *parent = nullptr);

    // What was taken, by bytes, once accepted.
    [[nodiscard]] QList<QByteArray> chosen() const { return m_chosen; }
    // The folder shown, by bytes, and as text.
    [[nodiscard]] QByteArray folder() const { return m_folder; }
    [[nodiscard]] QDir directory() const;
    // What the accept button would take now, as text (escaped where it is not).
    [[nodiscard]] QStringList selectedFiles() const;
    // Whether the folder shown is still being read or shown.
    [[nodiscard]] bool isListing() const;
    // Whether text typed is still being looked up (the accept button's state is then the one
    // before it).
    [[nodiscard]] bool isJudging() const { return m_judging; }
    [[nodiscard]] QTreeView *rows() const { return m_rows; }

    // Shows a folder (by bytes; a relative one from the folder shown), reading it off the GUI
    // thread.
    void goTo(const QByteArray &where);

signals:
    // Why the last answer was refused.
    void refused(const QString &why);
    // A folder's rows are all shown.
    void listed();

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] ChooserChoice::Input input() const;
    [[nodiscard]] QList<ChooserChoice::Row> highlightedRows() const;
    // Judges what the fields and rows say now, turning the accept button off where text typed
    // names nothing; typed text is looked up off the GUI thread.
    void judge();
    void showJudged(const ChooserChoice::Answer &answer);
    void act(const ChooserChoice::Answer &answer);
    [[nodiscard]] QList<int> selectedRows() const;
    void openRow(const QModelIndex &index);
    // Return in the path field: where the path typed leads, looked up off the GUI thread.
    void goToTyped();
    void sayAboutPath(const QString &note);
    void setShowHidden(bool shown);
    // Highlights a row named so once the folder is listed.
    void highlightPending();
    void refuse(const QString &why);
    void askToReplace(const QByteArray &path);
    void take(const QList<QByteArray> &paths);
    void updateStatus();
    // Size and date as wide as their longest text in the font shown.
    void sizeColumns();
    void rowsChosen();

    Settings m_settings;
    QByteArray m_folder;
    quint64 m_listing = 0;
    bool m_reading = false;
    bool m_unreadable = false;
    int m_notText = 0;
    bool m_replaceAgreed = false;
    QList<QByteArray> m_chosen;
    // What the dialog says of a path typed, until the path or the folder changes.
    QString m_pathNote;
    // Why the text typed can't be taken, while it can't.
    QString m_typedNote;
    // What the rows highlighted put into the name field.
    QString m_rowsSaid;
    quint64 m_judged = 0;
    bool m_judging = false;
    quint64 m_pressed = 0;
    // A path typed that is being looked up; a later one, or any move, drops it.
    quint64 m_typed = 0;
    // The name of a file typed into the path field, highlighted once its folder is listed.
    QByteArray m_pendingRow;
    QByteArray m_home;

    FolderRowsModel *m_model = nullptr;
    QToolButton *m_up = nullptr;
    QLineEdit *m_path = nullptr;
    QTreeView *m_rows = nullptr;
    ChooserNote *m_status = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_filter = nullptr;
    QCheckBox *m_hidden = nullptr;
    QPushButton *m_accept = nullptr;
};
