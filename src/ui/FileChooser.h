#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QDialog;
class QQuickItem;
class QQuickWindow;

// The one file and folder chooser of the app, for every "Choose…", "Add", "Extract here",
// "Recover here", "Use this folder" and "Save". It shows the desktop's own dialog where the
// platform offers one (a portal, the desktop's theme), through Qt's file dialog, and otherwise
// the app's own (ChooserPanel), which lists a folder off the GUI thread and a part at a time:
// there what the accept button takes is decided in one place (ChooserChoice) from the
// highlighted rows' bytes and a field's text: text that names nothing turns the button off,
// the folder shown is taken only when nothing is typed or highlighted. Return on a folder row
// enters it, and Return in the path field goes where the path typed leads ("~" from the home
// folder, a relative path from the folder shown) without taking anything.
//
// What it answers is exactly what it showed as chosen, by the bytes of its names. The app's
// own dialog lists names by their bytes; a desktop dialog lists a name that is not text as a
// look-alike, so its answer is matched back to the names on disk (ChosenPath), and one that
// can't be told from its look-alike is refused, with why. A tool that works with paths as text
// only refuses names that are not text; one that takes bytes (takesAnyName) gets them in its
// URLs.
//
// Each opening makes a fresh dialog, modal to the window of the item that declares the
// chooser, so nothing a previous opening left behind decides what is taken.
class FileChooser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY settingsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY settingsChanged)
    // The accept button's text; the dialog's own when empty.
    Q_PROPERTY(QString acceptLabel READ acceptLabel WRITE setAcceptLabel NOTIFY settingsChanged)
    // The folder it opens in; the home folder when none.
    Q_PROPERTY(QUrl currentFolder READ currentFolder WRITE setCurrentFolder NOTIFY settingsChanged)
    // Save: the name it proposes (what a name can't hold replaced, as ReportText does).
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY settingsChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY settingsChanged)
    Q_PROPERTY(
        QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY settingsChanged)
    // Whether hidden items are listed when it opens; the dialog's own switch (Ctrl+H) turns
    // them on and off there.
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY settingsChanged)
    // Whether the tool takes a name that is not text (by the bytes its URL carries).
    Q_PROPERTY(bool takesAnyName READ takesAnyName WRITE setTakesAnyName NOTIFY settingsChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    // What was chosen at the last acceptance, each URL carrying its path's own bytes.
    Q_PROPERTY(QList<QUrl> chosenUrls READ chosenUrls NOTIFY chosenChanged)
    Q_PROPERTY(QUrl chosenUrl READ chosenUrl NOTIFY chosenChanged) // the first of chosenUrls
    // Why the last answer was refused; empty when none was.
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)

public:
    enum class Mode { Folder, File, Files, Save };
    Q_ENUM(Mode)

    // The app's own dialog at the standard text size; it grows with the text, within the
    // window it belongs to.
    static constexpr QSize kPanelSize{624, 412};

    explicit FileChooser(QObject *parent = nullptr);
    ~FileChooser() override;

    [[nodiscard]] Mode mode() const { return m_mode; }
    void setMode(Mode value);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &value);
    [[nodiscard]] QString acceptLabel() const { return m_acceptLabel; }
    void setAcceptLabel(const QString &value);
    [[nodiscard]] QUrl currentFolder() const { return m_currentFolder; }
    void setCurrentFolder(const QUrl &value);
    [[nodiscard]] QString fileName() const { return m_fileName; }
    void setFileName(const QString &value);
    [[nodiscard]] QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &value);
    [[nodiscard]] QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString &value);
    [[nodiscard]] bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool value);
    [[nodiscard]] bool takesAnyName() const { return m_takesAnyName; }
    void setTakesAnyName(bool value);

    [[nodiscard]] bool isVisible() const;
    [[nodiscard]] QList<QUrl> chosenUrls() const { return m_chosenUrls; }
    [[nodiscard]] QUrl chosenUrl() const;
    [[nodiscard]] QString refusal() const { return m_refusal; }

    // The dialog while it is open, else null: the app's own (ChooserPanel) or Qt's file
    // dialog showing the desktop's.
    [[nodiscard]] QDialog *panel() const;

    Q_INVOKABLE void open();
    // Closes it as Cancel does.
    Q_INVOKABLE void close();

    // Called by the dialog: what it took, or why it took nothing.
    void setRefusal(const QString &why);

signals:
    void settingsChanged();
    void visibleChanged();
    void chosenChanged();
    void refusalChanged();
    void accepted();
    void rejected();

private:
    void panelFinished(int result);
    // The desktop's dialog, when the platform has one; null (and never asked again) when not.
    QDialog *openDesktopDialog();
    QDialog *openOwnPanel();
    // The name a save proposes: fileName, made one name the dialog takes as it is (a "/",
    // U+FFFD and the like replaced).
    [[nodiscard]] QString proposedName() const;
    [[nodiscard]] QQuickItem *declaringItem() const;
    void giveFocusBack(QQuickWindow *window, bool keyboard);

    Mode m_mode = Mode::Folder;
    QString m_title;
    QString m_acceptLabel;
    QUrl m_currentFolder;
    QString m_fileName;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    bool m_showHidden = false;
    bool m_takesAnyName = false;
    QList<QUrl> m_chosenUrls;
    QString m_refusal;
    QPointer<QDialog> m_panel;
    QPointer<QQuickWindow> m_window;
    // Whether the control the chooser was opened from showed its keyboard ring.
    bool m_openedByKeyboard = false;
};
