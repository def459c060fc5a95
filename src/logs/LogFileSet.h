#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A log source that is a folder of files: the newest few whose names end in one of the
// suffixes, each read through a bounded part. Read here rather than by a shell loop, so a
// file's name is only ever shown, never interpreted.
struct LogFileSet
{
    QString folder;
    QStringList suffixes; // ".ips", ".crash": a name ending in any one of them is taken
    int count = 0;        // how many of the newest files
    // Each file is read through at most this many bytes, from its start, or from its end
    // when fromEnd, and of those only the first (or last) `lines` lines are kept.
    qint64 bytesPerFile = 65536;
    bool fromEnd = false;
    int lines = 0;

    // One file read: its name's own bytes and the lines kept of it.
    struct File
    {
        QByteArray name;
        QString lines;

        friend bool operator==(const File &, const File &) = default;
    };
    struct Files
    {
        QList<File> files; // newest first
        // Why the folder was not read: a link, a file or a mount in its place or on the way
        // to it (the folder is opened with no link followed below the home folder).
        QString refusal;
    };

    // The newest files. Only regular files are read, links not followed and hidden names
    // left out; none when the folder holds none, can't be read or is refused.
    [[nodiscard]] Files readFiles() const;

    // The files newest first, each under a "===== name =====" line with its lines after it
    // and a line break: the name as every other place shows it (bad bytes written out, a line
    // break as a mark, so no name can forge a header or join the text below it). A refused
    // folder gives one sentence saying why it is not read; empty when the folder holds none or
    // can't be read.
    [[nodiscard]] QString read() const;
    [[nodiscard]] static QString format(const Files &files);

    friend bool operator==(const LogFileSet &, const LogFileSet &) = default;
};
