#include "PictureMetadata.h"

#include "Continuation.h"
#include "DecodeCancel.h"
#include "Numbers.h"
#include "OutsideDecode.h"
#include "ShownMetadata.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace {

// A row as the sheet shows it: key and value are the file's own text, cut and marked (a
// maker of a megabyte held the window for minutes); "Copy all" gives them whole.
QVariantMap rowMap(const ImageMeta::Row &row, qsizetype valueCut)
{
    return {{QStringLiteral("key"), shownLabel(row.key, kShownInSentence)},
            {QStringLiteral("value"), shownLabel(row.value, valueCut)}};
}

} // namespace

PictureMetadata::PictureMetadata(QObject *parent) : QObject(parent) {}

PictureMetadata::~PictureMetadata()
{
    // The sheet closed: its read ends with it.
    stopReading();
}

void PictureMetadata::stopReading()
{
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
}

void PictureMetadata::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    read();
}

void PictureMetadata::read()
{
    const quint64 generation = ++m_generation;
    stopReading();
    m_meta.reset();
    m_sections.clear();
    m_rows.clear();
    m_failure.clear();
    emit summaryChanged();
    emit sectionsChanged();
    if (m_path.isEmpty())
        return;
    const QString path = m_path;
    m_cancel = std::make_shared<DecodeCancel>();
    // One read gives the summary and every row.
    Continuation::after(ShownMetadata::start([path, cancel = m_cancel] {
        return OutsideDecode::metadata(path, true, cancel);
    })).then(this, [this, generation](ShownMetadata shown) {
        if (generation != m_generation || shown.read.stopped)
            return;
        m_cancel.reset();
        m_meta = shown.read.meta;
        m_failure = shown.failure();
        m_sections = std::move(shown.read.sections);
        m_rows.setEntries(std::move(shown.entries));
        emit summaryChanged();
        emit sectionsChanged();
    });
}

QList<ImageMeta::Row> PictureMetadata::summaryOf(const ImageMeta &meta)
{
    QList<Row> rows;
    const auto add = [&rows](const QString &key, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            rows.append({key, *value});
    };
    add(QStringLiteral("Dimensions"), meta.dimensions());
    add(QStringLiteral("Taken"), meta.dateTaken);
    add(QStringLiteral("Camera"), meta.camera());
    add(QStringLiteral("Lens"), meta.lens);
    add(QStringLiteral("Settings"), meta.exposureSummary());
    if (meta.latitude && meta.longitude)
        add(QStringLiteral("Location"),
            QString::asprintf("%.5f, %.5f", *meta.latitude, *meta.longitude));
    return rows;
}

QString PictureMetadata::listingText(const QString &fileName, const QList<Section> &sections)
{
    QString text = fileName + u'\n';
    for (const Section &section : sections) {
        text += QStringLiteral("\n[") + section.section + QStringLiteral("]\n");
        for (const Row &row : section.rows)
            text += row.key + QStringLiteral(": ") + row.value + u'\n';
    }
    return text;
}

QUrl PictureMetadata::mapAddress(double latitude, double longitude)
{
    const QString lat = Numbers::coordinateText(latitude);
    const QString lon = Numbers::coordinateText(longitude);
    if (lat.isEmpty() || lon.isEmpty())
        return {};
    const QUrl url(QStringLiteral("https://maps.apple.com/?ll=%1,%2&q=Photo").arg(lat, lon),
                   QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QVariantList PictureMetadata::summaryRows() const
{
    QVariantList list;
    if (!m_meta)
        return list;
    // The summary stands above the listing, unscrolled: its values are cut as in a sentence.
    for (const Row &row : summaryOf(*m_meta))
        list.append(rowMap(row, kShownInSentence));
    return list;
}

bool PictureMetadata::hasLocation() const
{
    return m_meta && m_meta->latitude && m_meta->longitude;
}

void PictureMetadata::copyAll() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(listingText(QFileInfo(m_path).fileName(), m_sections));
}

void PictureMetadata::showOnMap() const
{
    if (!hasLocation())
        return;
    const QUrl url = mapAddress(*m_meta->latitude, *m_meta->longitude);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
