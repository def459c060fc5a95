#include "TreeSnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QMap<QString, QString> treeState(const QString &root, const QStringList &skip)
{
    QMap<QString, QString> state;
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString relative = pending.takeLast();
        const QString path = relative.isEmpty() ? root : root + u'/' + relative;
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            state.insert(relative, QStringLiteral("<gone>"));
            continue;
        }
        const QString mode = QString::number(st.st_mode, 8);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t size =
                ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            state.insert(relative,
                         "link -> " + QString::fromUtf8(target, size < 0 ? 0 : qsizetype(size)));
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            state.insert(relative, QStringLiteral("file %1 links %2 size %3 time %4 %5")
                                       .arg(mode)
                                       .arg(st.st_nlink)
                                       .arg(st.st_size)
                                       .arg(st.st_mtime)
                                       .arg(sha256Of(path)));
            continue;
        }
        state.insert(relative, "folder " + mode);
        if (!S_ISDIR(st.st_mode))
            continue;
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            const QString child = relative.isEmpty() ? entry : relative + u'/' + entry;
            if (!skip.contains(child))
                pending.append(child);
        }
    }
    return state;
}

QStringList treeDifferences(const QMap<QString, QString> &before,
                            const QMap<QString, QString> &after)
{
    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.value(it.key()) != it.value())
            changed.append(it.key() + ": " + it.value() + " -> " +
                           after.value(it.key(), QStringLiteral("<gone>")));
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            changed.append(it.key() + ": new " + it.value());
    }
    return changed;
}
