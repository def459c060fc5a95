#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text of the property-list viewer sheet: "Reading…" until the bytes, decoded in a
// worker thread (plistText), come back; decoded once per sheet. The sheet lists it line by
// line, each line cut to what a row can show, since one text item given the whole text lays
// all of it out at once; "Copy" takes the text whole.
class PlistViewer : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    enum class Role { Line = Qt::UserRole + 1 };
    Q_ENUM(Role)

    explicit PlistViewer(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }

    Q_INVOKABLE void load(const QByteArray &data);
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
    void show(const QString &text, QList<qsizetype> starts);

    QString m_text;
    QList<qsizetype> m_starts;
    bool m_started = false;
};
