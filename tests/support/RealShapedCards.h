#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Cards holding files made by the tools real files come from (ffmpeg's muxers and encoders, Qt's
// JPEG writer with exiv2's Exif thumbnail, SQLite itself, Info-ZIP's zip), laid out as a card
// or a disk holds them: files on cluster or sector starts or back to back, files cut short by
// others written over them. No carver rule was made from them: they show what a rule does to
// files it wasn't aimed at.
namespace RealShapedCards {

struct Planted
{
    qint64 offset = 0;
    QByteArray bytes; // what a carver should write for it, byte for byte
    bool cut = false; // cut short by what was written over it: written, and marked so
};

struct Card
{
    QByteArray bytes;
    QList<Planted> planted;
    // Why it could not be made (a tool missing or failing); empty when made.
    QString missing;
};

// The cards, by name, in a fixed order.
[[nodiscard]] QStringList names();

// The card of that name, its files made in folder (which the caller removes). Made alike on
// every run on one system: the tools' outputs carry no time or random stamp.
[[nodiscard]] Card make(const QString &name, const QString &folder);

} // namespace RealShapedCards
