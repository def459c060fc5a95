#pragma once

#include "ImageMeta.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the picture info sheet shows of one file, read in two steps off the GUI thread: the
// summary (one property read) first, then the full listing. Setting path starts both reads;
// a result that arrives for an earlier path is dropped.
class PictureMetadata : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    // {key, value} rows of the summary, only those with a value, as shown (cut and marked)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY summaryChanged)
    Q_PROPERTY(bool hasLocation READ hasLocation NOTIFY summaryChanged)
    Q_PROPERTY(bool hasSections READ hasSections NOTIFY sectionsChanged)
    // {section, rows: [{key, value}]} in display order, as shown (cut and marked)
    Q_PROPERTY(QVariantList sections READ sectionList NOTIFY sectionsChanged)

public:
    using Row = ImageMeta::Row;
    using Section = ImageMeta::Section;

    explicit PictureMetadata(QObject *parent = nullptr);

    // Puts the full listing on the clipboard as plain text.
    Q_INVOKABLE void copyAll() const;
    // Opens the picture's position on the web map; nothing without a position.
    Q_INVOKABLE void showOnMap() const;

    // The summary: dimensions, capture date as stored, camera, lens, exposure, position.
    [[nodiscard]] static QList<Row> summaryOf(const ImageMeta &meta);
    // The file name, then each section as "[name]" and "key: value" lines.
    [[nodiscard]] static QString listingText(const QString &fileName,
                                             const QList<Section> &sections);
    // Sections as a listing shows them, {section, rows: [{key, value}]}: each text cut and
    // its control characters marked.
    [[nodiscard]] static QVariantList shownSections(const QList<Section> &sections);
    // The web map page centred on a position; invalid when the text forms no address.
    [[nodiscard]] static QUrl mapAddress(double latitude, double longitude);

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &path);
    [[nodiscard]] bool hasSummary() const { return m_meta.has_value(); }
    [[nodiscard]] QVariantList summaryRows() const;
    [[nodiscard]] bool hasLocation() const;
    [[nodiscard]] bool hasSections() const { return !m_sections.isEmpty(); }
    [[nodiscard]] QVariantList sectionList() const;
    [[nodiscard]] const QList<Section> &sections() const { return m_sections; }

signals:
    void pathChanged();
    void summaryChanged();
    void sectionsChanged();

private:
    void read();

    QString m_path;
    std::optional<ImageMeta> m_meta;
    QList<Section> m_sections;
    quint64 m_generation = 0;
};
