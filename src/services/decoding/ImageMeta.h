#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// One key and value of the full metadata listing.
struct ImageMetaRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString key;
    QString value;
    friend bool operator==(const ImageMetaRow &, const ImageMetaRow &) = default;
};

// One titled block of the full listing ("File", "Image", "Exif", "GPS", ...).
struct ImageMetaSection
{
    Q_GADGET
    Q_PROPERTY(QString section MEMBER section)
    Q_PROPERTY(QVariantList rows READ rowList)

public:
    QString section;
    QList<ImageMetaRow> rows;
    [[nodiscard]] QVariantList rowList() const;
    friend bool operator==(const ImageMetaSection &, const ImageMetaSection &) = default;
};

// What the screens show of an image's metadata: pixel size, capture date, camera, lens,
// exposure and position, read from the first picture of a file or of bytes in memory.
// Reading keeps no state, writes nothing and never fails: an unreadable image simply has
// no values. Safe on any thread.
struct ImageMeta
{
    Q_GADGET
    Q_PROPERTY(QUrl url MEMBER url)
    Q_PROPERTY(QString dimensions READ dimensionsText)
    Q_PROPERTY(QString camera READ cameraText)
    Q_PROPERTY(QString exposureSummary READ exposureSummaryText)
    Q_PROPERTY(QString dateTaken READ dateTakenText)

public:
    using Row = ImageMetaRow;
    using Section = ImageMetaSection;

    struct Coordinate
    {
        double latitude = 0;  // degrees, north positive
        double longitude = 0; // degrees, east positive
        friend bool operator==(const Coordinate &, const Coordinate &) = default;
    };

    QUrl url;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> dateTaken; // as the file stores it, never reformatted
    std::optional<QString> cameraMake;
    std::optional<QString> cameraModel;
    std::optional<QString> lens;
    std::optional<qint64> iso;
    std::optional<double> exposure;    // seconds
    std::optional<double> aperture;    // f-number
    std::optional<double> focalLength; // millimetres
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude; // as stored, its reference not applied

    [[nodiscard]] static ImageMeta read(const QUrl &url);
    // Bytes held in memory (a photo out of a backup); url becomes the file URL of path.
    [[nodiscard]] static ImageMeta read(const QByteArray &data, const QString &path);

    [[nodiscard]] std::optional<QString> dimensions() const;      // "4032 × 3024"
    [[nodiscard]] std::optional<QString> camera() const;          // "Make Model" (or "Model")
    [[nodiscard]] std::optional<QString> exposureSummary() const; // "ƒ/1.8  ·  1/100s  ·  ..."

    // Every property as titled sections: "File" first, then "Image" and one per block.
    [[nodiscard]] static QList<Section> fullSections(const QUrl &url);
    [[nodiscard]] static QList<Section> fullSections(const QByteArray &data, const QString &name);
    // The "File" section: name, folder, size, created and modified, as the file is now.
    [[nodiscard]] static Section fileSection(const QUrl &url);

    // Only the position, for the photo map.
    [[nodiscard]] static std::optional<Coordinate> coordinate(const QUrl &url);

    // The steps behind the readers, over a property dictionary as ImageProperties gives it.
    void fill(const QVariantMap &properties);
    [[nodiscard]] static QList<Section> propertySections(const QVariantMap &properties,
                                                         const QString &typeIdentifier);
    [[nodiscard]] static QList<Row> flatten(const QVariantMap &dictionary, const QString &prefix);
    [[nodiscard]] static QString valueText(const QVariant &value);

    // Empty texts where the optional ones are empty, for QML.
    [[nodiscard]] QString dimensionsText() const { return dimensions().value_or(QString()); }
    [[nodiscard]] QString cameraText() const { return camera().value_or(QString()); }
    [[nodiscard]] QString exposureSummaryText() const
    {
        return exposureSummary().value_or(QString());
    }
    [[nodiscard]] QString dateTakenText() const { return dateTaken.value_or(QString()); }

    friend bool operator==(const ImageMeta &, const ImageMeta &) = default;
};
Q_DECLARE_METATYPE(ImageMeta)
