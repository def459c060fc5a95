#pragma once

#include "PlistItem.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text of the property-list viewer sheet: "Reading…" until the bytes, decoded and cut in
// a worker thread (plistText), come back; decoded once per sheet. A long text file shows its
// first screenful (plistTextStart) before the whole is decoded. The sheet lists it line by
// line, each line cut to what a row can show, since one text item given the whole text lays
// all of it out at once; "Copy" takes the text whole, once it is all there.
class PlistViewer : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The whole text is listed (not "Reading…", nor only its first lines).
    Q_PROPERTY(bool complete READ complete NOTIFY textChanged)

public:
    enum class Role { Line = Qt::UserRole + 1 };
    Q_ENUM(Role)

    // Lines listed before the whole of a long text is decoded.
    static constexpr int kFirstLines = 200;

    explicit PlistViewer(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool complete() const { return m_complete; }

    // The item's bytes go to the worker as they are: handed to QML and back, megabytes were
    // copied twice on the GUI thread.
    Q_INVOKABLE void load(const PlistItem &item) { load(item.data); }
    void load(const QByteArray &data);
    // The text as shown, on the clipboard.
    Q_INVOKABLE void copy() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Where each line of text starts (line feeds end lines).
    [[nodiscard]] static QList<qsizetype> lineStarts(const QString &text);

signals:
    void textChanged();

private:
    struct Shown
    {
        QString text;
        QList<qsizetype> starts;
        bool complete = false;
    };
    void show(const Shown &shown);

    QString m_text;
    QList<qsizetype> m_starts;
    bool m_complete = false;
    bool m_started = false;
    QFutureWatcher<Shown> m_reading;
};
