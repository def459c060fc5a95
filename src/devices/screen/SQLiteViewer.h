#pragma once

#include "QueryResult.h"
#include "VisibleText.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the database viewer sheet shows of one file: its tables, the preview of the chosen
// one, and the text recovered from its freed space. Every read runs in a worker thread; the
// file is never written (SQLite::untrustedTables / untrustedPreview, SQLite::deletedText).
// One per sheet: a new sheet starts afresh. Table names and fragments come from the file:
// the sheet shows them cut to a few hundred characters (shownTables, shownRecovered), and
// copies them whole.
class SQLiteViewer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QStringList tables READ tables NOTIFY tablesChanged)
    Q_PROPERTY(QStringList shownTables READ shownTables NOTIFY tablesChanged)
    Q_PROPERTY(QString selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(QString shownSelected READ shownSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(QueryResult result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool recovering READ recovering NOTIFY recoveryChanged)
    Q_PROPERTY(bool hasRecovered READ hasRecovered NOTIFY recoveryChanged)
    Q_PROPERTY(QStringList recovered READ recovered NOTIFY recoveryChanged)
    Q_PROPERTY(QStringList shownRecovered READ shownRecovered NOTIFY recoveryChanged)
    Q_PROPERTY(int recoveredCount READ recoveredCount NOTIFY recoveryChanged)
    // What an empty recovery means, once it has run.
    Q_PROPERTY(QString nothingRecoveredText READ nothingRecoveredText NOTIFY recoveryChanged)

public:
    enum class Mode { Tables, Deleted };
    Q_ENUM(Mode)

    // Rows a preview reads.
    static constexpr int kPreviewLimit = 1000;

    // What the file's freed space was when nothing was recovered from it.
    enum class FreedSpace { Unread, None, Some };
    Q_ENUM(FreedSpace)
    // Read from the database header's free-page count and the write-ahead log beside it:
    // Unread when the file is no database (or no regular file), None when it has no free page
    // and no log, Some otherwise. Blocks.
    [[nodiscard]] static FreedSpace freedSpace(const QString &path);
    // The sentence for a recovery that found nothing in that space.
    [[nodiscard]] static QString nothingRecoveredText(FreedSpace space);

    explicit SQLiteViewer(QObject *parent = nullptr) : QObject(parent) {}
    // The sheet closes: the preview QML still holds copies of goes with it.
    ~SQLiteViewer() override { m_result.release(); }

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &path);
    [[nodiscard]] Mode mode() const { return m_mode; }
    // Switching to Deleted starts the recovery the first time.
    void setMode(Mode mode);
    [[nodiscard]] QStringList tables() const { return m_tables; }
    [[nodiscard]] QStringList shownTables() const { return m_shownTables; }
    [[nodiscard]] QString selected() const { return m_selected; }
    [[nodiscard]] QString shownSelected() const { return shownPart(m_selected); }
    [[nodiscard]] bool hasResult() const { return m_hasResult; }
    [[nodiscard]] QueryResult result() const { return m_result; }
    [[nodiscard]] bool recovering() const { return m_recovering; }
    [[nodiscard]] bool hasRecovered() const { return m_hasRecovered; }
    [[nodiscard]] QStringList recovered() const { return m_recovered; }
    [[nodiscard]] QStringList shownRecovered() const { return m_shownRecovered; }
    [[nodiscard]] int recoveredCount() const { return int(m_recovered.size()); }
    [[nodiscard]] QString nothingRecoveredText() const
    {
        return nothingRecoveredText(m_freedSpace);
    }

    // Reads the table names, then previews the first.
    Q_INVOKABLE void loadTables();
    // Chooses a table: its preview goes at once and comes back when read (again when it was
    // already chosen).
    Q_INVOKABLE void select(const QString &table);
    // The same for the table at this place of tables.
    Q_INVOKABLE void selectAt(int index);
    // The fragments, one per line, on the clipboard.
    Q_INVOKABLE void copyAll() const;

signals:
    void pathChanged();
    void modeChanged();
    void tablesChanged();
    void selectedChanged();
    void resultChanged();
    void recoveryChanged();

private:
    void startRecovery();

    QString m_path;
    Mode m_mode = Mode::Tables;
    QStringList m_tables;
    QStringList m_shownTables;
    QString m_selected;
    bool m_hasResult = false;
    QueryResult m_result;
    bool m_recovering = false;
    bool m_hasRecovered = false;
    QStringList m_recovered;
    QStringList m_shownRecovered;
    FreedSpace m_freedSpace = FreedSpace::Unread;
};
