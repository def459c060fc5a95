#pragma once

#include "ImageMeta.h"
#include "MetadataListModel.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class DecodeCancel;

// What the picture info sheet shows of one file: the summary and the full listing, from one
// read by the decoding process (OutsideDecode); the listing's rows are cut and marked off the
// GUI thread and shown lazily (rows). Setting path starts the read; a result that arrives for
// an earlier path is dropped, and a new path or the sheet's end (the object going) stops a
// read still running.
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
    // The listing's titles and rows in display order, as shown (cut and marked)
    Q_PROPERTY(MetadataListModel *rows READ rows CONSTANT)
    // "Metadata can't be read: <why>." when the file's own metadata could not be read
    Q_PROPERTY(QString failure READ failure NOTIFY sectionsChanged)

public:
    using Row = ImageMeta::Row;
    using Section = ImageMeta::Section;

    explicit PictureMetadata(QObject *parent = nullptr);
    ~PictureMetadata() override;

    // Puts the full listing on the clipboard as plain text.
    Q_INVOKABLE void copyAll() const;
    // Opens the picture's position on the web map; nothing without a position.
    Q_INVOKABLE void showOnMap() const;

    // The summary: dimensions, capture date as stored, camera, lens, exposure, position.
    [[nodiscard]] static QList<Row> summaryOf(const ImageMeta &meta);
    // The file name, then each section as "[name]" and "key: value" lines.
    [[nodiscard]] static QString listingText(const QString &fileName,
                                             const QList<Section> &sections);
    // The web map page centred on a position; invalid when the text forms no address.
    [[nodiscard]] static QUrl mapAddress(double latitude, double longitude);

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &path);
    [[nodiscard]] bool hasSummary() const { return m_meta.has_value(); }
    [[nodiscard]] QVariantList summaryRows() const;
    [[nodiscard]] bool hasLocation() const;
    [[nodiscard]] bool hasSections() const { return !m_sections.isEmpty(); }
    [[nodiscard]] MetadataListModel *rows() { return &m_rows; }
    [[nodiscard]] QString failure() const { return m_failure; }
    [[nodiscard]] const QList<Section> &sections() const { return m_sections; }

signals:
    void pathChanged();
    void summaryChanged();
    void sectionsChanged();

private:
    void read();
    void stopReading();

    QString m_path;
    std::optional<ImageMeta> m_meta;
    QList<Section> m_sections;
    MetadataListModel m_rows;
    QString m_failure;
    std::shared_ptr<DecodeCancel> m_cancel;
    quint64 m_generation = 0;
};
