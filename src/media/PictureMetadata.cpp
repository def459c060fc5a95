#include "PictureMetadata.h"

#include "Continuation.h"
#include "Numbers.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent>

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
    m_meta.reset();
    m_sections.clear();
    emit summaryChanged();
    emit sectionsChanged();
    if (m_path.isEmpty())
        return;
    const QUrl url = QUrl::fromLocalFile(m_path);
    QPointer<PictureMetadata> self(this);
    // The summary is shown before the full listing is even started.
    Continuation::after(QtConcurrent::run(workPool(), [url] {
        return ImageMeta::read(url);
    })).then(this, [self, generation, url](const ImageMeta &meta) {
        if (!self || generation != self->m_generation)
            return;
        self->m_meta = meta;
        emit self->summaryChanged();
        Continuation::after(QtConcurrent::run(workPool(), [url] {
            return ImageMeta::fullSections(url);
        })).then(self.data(), [self, generation](const QList<Section> &sections) {
            if (!self || generation != self->m_generation)
                return;
            self->m_sections = sections;
            emit self->sectionsChanged();
        });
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

QVariantList PictureMetadata::sectionList() const
{
    return shownSections(m_sections);
}

QVariantList PictureMetadata::shownSections(const QList<Section> &sections)
{
    QVariantList list;
    for (const Section &section : sections) {
        QVariantList rows;
        for (const Row &row : section.rows)
            rows.append(rowMap(row, kShownCodePoints));
        list.append(QVariantMap{{QStringLiteral("section"), shownLabel(section.section, kShownInSentence)},
                                {QStringLiteral("rows"), rows}});
    }
    return list;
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
