#pragma once

#include "ImageMeta.h"
#include "MetadataListModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class DecodeCancel;

// What the backup photo preview and the viewer show of one file's bytes, filled in two steps
// by the decoding process, the second after the first: the picture (of at most maxPixel), then
// the metadata, summary and every property by section, from one read. A new load or a clear
// stops what an earlier load still runs and drops whatever it delivers, so a late step never
// shows another file. The rows are given a page at a time (rows.showMore()): the screens lay
// out every row they are given.
class BackupPhotoDetails : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    // The picture's size in pixels, 0 x 0 while there is none (QML reads no fields of a QImage)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    // The picture step has answered (with a picture or without one)
    Q_PROPERTY(bool imageDone READ imageDone NOTIFY imageChanged)
    // "Can't be shown: <why>." once the picture step answered without a picture
    Q_PROPERTY(QString imageFailure READ imageFailure NOTIFY imageChanged)
    Q_PROPERTY(bool hasMeta READ hasMeta NOTIFY metaChanged)
    Q_PROPERTY(bool hasLocation READ hasLocation NOTIFY metaChanged)
    Q_PROPERTY(double latitude READ latitude NOTIFY metaChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY metaChanged)
    Q_PROPERTY(QString coordinateText READ coordinateText NOTIFY metaChanged)
    Q_PROPERTY(QString altitudeText READ altitudeText NOTIFY metaChanged)
    // The file's own texts (date as stored, camera, lens), cut and marked for a label.
    Q_PROPERTY(QString dateTaken READ dateTaken NOTIFY metaChanged)
    // The capture date for display: a camera's "yyyy:MM:dd HH:mm:ss" in the user's locale,
    // any other form unchanged, empty when there is none
    Q_PROPERTY(QString takenText READ takenText NOTIFY metaChanged)
    Q_PROPERTY(QString dimensions READ dimensions NOTIFY metaChanged)
    Q_PROPERTY(QString camera READ camera NOTIFY metaChanged)
    Q_PROPERTY(QString lens READ lens NOTIFY metaChanged)
    Q_PROPERTY(QString settings READ settings NOTIFY metaChanged)
    // Every property, by section, as shown (cut and marked)
    Q_PROPERTY(MetadataListModel *rows READ rows CONSTANT)
    // "Metadata can't be read: <why>." when the file's own metadata could not be read
    Q_PROPERTY(QString metadataFailure READ metadataFailure NOTIFY sectionsChanged)
    // Times written without seconds (the viewer), else with them (the preview)
    Q_PROPERTY(bool shortTimes READ shortTimes WRITE setShortTimes NOTIFY shortTimesChanged)

public:
    explicit BackupPhotoDetails(QObject *parent = nullptr);
    ~BackupPhotoDetails() override;

    // Starts the three steps over the bytes; metadata false stops after the picture.
    Q_INVOKABLE void load(const QByteArray &data, const QString &name, int maxPixel,
                          bool metadata = true);
    Q_INVOKABLE void clear();
    // No bytes to show: the picture step ends at once with why.
    void refuse(const QString &why);

    // A date of the file's origin in the same style as takenText; empty for none.
    Q_INVOKABLE [[nodiscard]] QString dateText(const QVariant &date) const;
    // Opens the position on the web map, the name as its label.
    Q_INVOKABLE void openInMaps() const;

    // "https://maps.apple.com/?ll=<lat>,<lon>&q=<name>": the coordinates in their shortest
    // exact form, the name percent-encoded whole so it stays one value of "q".
    [[nodiscard]] static QUrl mapLink(double latitude, double longitude, const QString &name);
    [[nodiscard]] static QString takenTextOf(const std::optional<QString> &dateTaken,
                                             bool shortTimes);
    [[nodiscard]] static QString dateTimeText(const QDateTime &date, bool shortTimes);

    [[nodiscard]] QImage image() const { return m_image; }
    [[nodiscard]] QSize imageSize() const { return m_image.size(); }
    [[nodiscard]] bool imageDone() const { return m_imageDone; }
    [[nodiscard]] QString imageFailure() const { return m_imageFailure; }
    [[nodiscard]] bool hasMeta() const { return m_meta.has_value(); }
    [[nodiscard]] bool hasLocation() const;
    [[nodiscard]] double latitude() const;
    [[nodiscard]] double longitude() const;
    [[nodiscard]] QString coordinateText() const;
    [[nodiscard]] QString altitudeText() const;
    [[nodiscard]] QString dateTaken() const;
    [[nodiscard]] QString takenText() const;
    [[nodiscard]] QString dimensions() const;
    [[nodiscard]] QString camera() const;
    [[nodiscard]] QString lens() const;
    [[nodiscard]] QString settings() const;
    [[nodiscard]] const QList<ImageMeta::Section> &sections() const { return m_sections; }
    [[nodiscard]] MetadataListModel *rows() { return &m_rows; }
    [[nodiscard]] QString metadataFailure() const { return m_metadataFailure; }
    [[nodiscard]] bool shortTimes() const { return m_shortTimes; }
    void setShortTimes(bool on);

signals:
    void imageChanged();
    void metaChanged();
    void sectionsChanged();
    void shortTimesChanged();

public:
    // The rows given to a screen at first and with each showMore().
    static constexpr int rowsPage = 200;

private:
    void readMetadata(const QByteArray &data, const QString &name, quint64 generation);

    QImage m_image;
    bool m_imageDone = false;
    QString m_imageFailure;
    std::optional<ImageMeta> m_meta;
    QList<ImageMeta::Section> m_sections;
    MetadataListModel m_rows{rowsPage};
    QString m_metadataFailure;
    std::shared_ptr<DecodeCancel> m_cancel;
    QString m_name;
    bool m_shortTimes = false;
    quint64 m_generation = 0;
};
