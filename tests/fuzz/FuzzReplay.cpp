#include "FuzzReplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int FuzzReplay::run(int argc, char **argv, const Target *targets, size_t count)
{
    const Target *target = nullptr;
    for (size_t i = 0; argc > 1 && i < count; ++i) {
        if (std::strcmp(targets[i].name, argv[1]) == 0)
            target = &targets[i];
    }
    if (!target) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER-OR-FILE...; its targets:\n", argv[0]);
        for (size_t i = 0; i < count; ++i)
            std::fprintf(stderr, "  %s\n", targets[i].name);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QStringList files;
    for (const QString &argument : app.arguments().mid(2)) {
        if (QFileInfo(argument).isDir()) {
            QDirIterator it(argument, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next());
        } else if (QFileInfo(argument).isFile()) {
            files.append(argument);
        }
    }
    files.sort();
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "%s\n", qPrintable(QFileInfo(path).fileName()));
        target->entry(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("replayed %lld inputs\n", static_cast<long long>(files.size()));
    return files.isEmpty() ? 1 : 0;
}
