#include "BackupPhotoDetails.h"

#include "BackupDiscovery.h"
#include "BackupPhotosGalleryModel.h"
#include "BackupThumbnail.h"
#include "Continuation.h"
#include "DecodeCancel.h"
#include "Numbers.h"
#include "OutsideDecode.h"
#include "ShownMetadata.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QDesktopServices>
#include <QLocale>
#include <QRegularExpression>

BackupPhotoDetails::BackupPhotoDetails(QObject *parent) : QObject(parent) {}

BackupPhotoDetails::~BackupPhotoDetails()
{
    // The sheet or viewer closed: its decodes end with it.
    if (m_cancel)
        m_cancel->cancel();
}

void BackupPhotoDetails::clear()
{
    ++m_generation;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_name.clear();
    m_image = QImage();
    m_imageDone = false;
    m_imageFailure.clear();
    m_meta.reset();
    m_sections.clear();
    m_rows.clear();
    m_metadataFailure.clear();
    emit imageChanged();
    emit metaChanged();
    emit sectionsChanged();
}

void BackupPhotoDetails::refuse(const QString &why)
{
    clear();
    m_imageDone = true;
    m_imageFailure = cantBeShownText(why);
    emit imageChanged();
}

void BackupPhotoDetails::load(const QByteArray &data, const QString &name, int maxPixel,
                              bool metadata)
{
    clear();
    if (data.isEmpty())
        return;
    m_name = name;
    const quint64 generation = m_generation;
    m_cancel = std::make_shared<DecodeCancel>();
    Continuation::after(BackupThumbnail::start(data, maxPixel, m_cancel))
        .then(this, [this, generation, data, name, metadata](const DecodedPicture &picture) {
            if (generation != m_generation || picture.stopped)
                return;
            m_image = picture.image;
            m_imageDone = true;
            m_imageFailure = picture.isNull() ? cantBeShownText(picture.why) : QString();
            emit imageChanged();
            if (metadata)
                readMetadata(data, name, generation);
        });
}

void BackupPhotoDetails::readMetadata(const QByteArray &data, const QString &name,
                                      quint64 generation)
{
    // One read gives the summary and every row.
    Continuation::after(ShownMetadata::start([data, name, cancel = m_cancel] {
        return OutsideDecode::metadata(data, name, true, cancel);
    })).then(this, [this, generation](ShownMetadata shown) {
        if (generation != m_generation || shown.read.stopped)
            return;
        m_meta = shown.read.meta;
        m_metadataFailure = shown.failure();
        m_sections = std::move(shown.read.sections);
        m_rows.setEntries(std::move(shown.entries));
        emit metaChanged();
        emit sectionsChanged();
    });
}

void BackupPhotoDetails::setShortTimes(bool on)
{
    if (on == m_shortTimes)
        return;
    m_shortTimes = on;
    emit shortTimesChanged();
    emit metaChanged();
}

bool BackupPhotoDetails::hasLocation() const
{
    return m_meta && m_meta->latitude && m_meta->longitude;
}

double BackupPhotoDetails::latitude() const
{
    return hasLocation() ? *m_meta->latitude : 0;
}

double BackupPhotoDetails::longitude() const
{
    return hasLocation() ? *m_meta->longitude : 0;
}

QString BackupPhotoDetails::coordinateText() const
{
    if (!hasLocation())
        return {};
    return QString::asprintf("%.5f, %.5f", *m_meta->latitude, *m_meta->longitude);
}

QString BackupPhotoDetails::altitudeText() const
{
    if (!m_meta || !m_meta->altitude)
        return {};
    return QString::asprintf("Altitude %.0f m", *m_meta->altitude);
}

QString BackupPhotoDetails::dateTaken() const
{
    return m_meta ? shownLabel(m_meta->dateTaken.value_or(QString()), kShownInSentence)
                  : QString();
}

QString BackupPhotoDetails::takenText() const
{
    return m_meta ? takenTextOf(m_meta->dateTaken, m_shortTimes) : QString();
}

QString BackupPhotoDetails::dimensions() const
{
    return m_meta ? m_meta->dimensions().value_or(QString()) : QString();
}

QString BackupPhotoDetails::camera() const
{
    return m_meta ? shownLabel(m_meta->camera().value_or(QString()), kShownInSentence)
                  : QString();
}

QString BackupPhotoDetails::lens() const
{
    return m_meta ? shownLabel(m_meta->lens.value_or(QString()), kShownInSentence) : QString();
}

QString BackupPhotoDetails::settings() const
{
    return m_meta ? m_meta->exposureSummary().value_or(QString()) : QString();
}

QString BackupPhotoDetails::dateTimeText(const QDateTime &date, bool shortTimes)
{
    if (!date.isValid())
        return {};
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // The short time style has no seconds (some locales' short form does); the medium one
    // is the short one with them.
    if (shortTimes)
        timeFormat.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    else if (!timeFormat.contains(u's'))
        timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    const QDateTime local = date.toLocalTime();
    return BackupDiscovery::mediumDate(local.date()) + QStringLiteral(" at ") +
           locale.toString(local.time(), timeFormat);
}

QString BackupPhotoDetails::takenTextOf(const std::optional<QString> &dateTaken, bool shortTimes)
{
    if (!dateTaken || dateTaken->isEmpty())
        return {};
    const QDateTime parsed =
        QDateTime::fromString(*dateTaken, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // A date the file writes in no known form is shown as it is: cut and marked.
    return parsed.isValid() ? dateTimeText(parsed, shortTimes)
                            : shownLabel(*dateTaken, kShownInSentence);
}

QString BackupPhotoDetails::dateText(const QVariant &date) const
{
    return date.canConvert<QDateTime>() ? dateTimeText(date.toDateTime(), m_shortTimes) : QString();
}

QUrl BackupPhotoDetails::mapLink(double latitude, double longitude, const QString &name)
{
    const QString lat = Numbers::coordinateText(latitude);
    const QString lon = Numbers::coordinateText(longitude);
    if (lat.isEmpty() || lon.isEmpty())
        return {};
    // Encoded whole: an "&" or "=" in a file name must not start a parameter of its own.
    const QByteArray label =
        QUrl::toPercentEncoding(name.isEmpty() ? QStringLiteral("Photo") : name);
    const QUrl url(QStringLiteral("https://maps.apple.com/?ll=%1,%2&q=").arg(lat, lon) +
                       QString::fromLatin1(label),
                   QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void BackupPhotoDetails::openInMaps() const
{
    if (!hasLocation())
        return;
    const QUrl url = mapLink(*m_meta->latitude, *m_meta->longitude, m_name);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
