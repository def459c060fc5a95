#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text of the property-list viewer sheet: "Reading…" until the bytes, decoded in a
// worker thread (plistText), come back; decoded once per sheet.
class PlistViewer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit PlistViewer(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QString text() const { return m_text; }

    Q_INVOKABLE void load(const QByteArray &data);
    // The text as shown, on the clipboard.
    Q_INVOKABLE void copy() const;

signals:
    void textChanged();

private:
    QString m_text = QStringLiteral("Reading…");
    bool m_started = false;
};
