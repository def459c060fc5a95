#include "FolderMirrorPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace FolderMirrorPlan {

namespace {

QString withoutTrailingSlash(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    return clean;
}

} // namespace

std::optional<QString> driveRoot(const QString &path, const QStringList &mountRoots)
{
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() >= 2 && pieces.constFirst() == QStringLiteral("Volumes"))
        return QStringLiteral("/Volumes/") + pieces.at(1);
    const QString clean = withoutTrailingSlash(path);
    for (const QString &root : mountRoots) {
        const QString base = withoutTrailingSlash(root);
        if (!clean.startsWith(base + u'/'))
            continue;
        const QString name = clean.mid(base.size() + 1).section(u'/', 0, 0);
        if (!name.isEmpty() && name != QStringLiteral("..") && name != QStringLiteral("."))
            return base + u'/' + name;
    }
    return std::nullopt;
}

QString volumeRoot(const QString &path, const QStringList &mountRoots)
{
    return driveRoot(path, mountRoots).value_or(path);
}

std::optional<QStringList> componentsBelow(const QString &path, const QString &root)
{
    const QString base = withoutTrailingSlash(root);
    const QStringList pieces = withoutTrailingSlash(path).split(u'/', Qt::SkipEmptyParts);
    const QStringList rootPieces = base.split(u'/', Qt::SkipEmptyParts);
    // Compared piece by piece: cleanPath would fold "a/../b" before the ".." could be seen.
    const QStringList raw = path.split(u'/', Qt::SkipEmptyParts);
    if (raw.contains(QStringLiteral("..")) || !isInside(path, root))
        return std::nullopt;
    return pieces.mid(rootPieces.size());
}

bool isInside(const QString &path, const QString &folder)
{
    const QString p = withoutTrailingSlash(path);
    const QString f = withoutTrailingSlash(folder);
    if (f.isEmpty())
        return false;
    return p == f || p.startsWith(f == QStringLiteral("/") ? f : f + u'/');
}

bool isInside(const QByteArray &path, const QByteArray &folder)
{
    if (folder.isEmpty() || !path.startsWith(folder))
        return false;
    if (path.size() == folder.size() || folder.endsWith('/'))
        return true;
    return path.at(folder.size()) == '/';
}

bool isUsableFolderName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

QString nameCandidate(const QString &source, int attempt)
{
    const QFileInfo info(withoutTrailingSlash(source));
    const QString name = info.fileName();
    if (attempt <= 0)
        return name;
    const QString parent = QFileInfo(info.path()).fileName();
    if (parent.isEmpty() || parent == QStringLiteral("/"))
        return name + u' ' + QString::number(attempt + 1);
    const QString base = name + QStringLiteral(" (") + parent + u')';
    return attempt == 1 ? base : base + u' ' + QString::number(attempt);
}

QString keepRule(const QByteArray &relative)
{
    // The path as text, a byte that is not text standing as a null character.
    QString text;
    for (qsizetype i = 0; i < relative.size();) {
        const auto lead = uchar(relative.at(i));
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const QByteArray piece = relative.mid(i, length);
        const QString decoded = QString::fromUtf8(piece);
        if (piece.size() == length && decoded.toUtf8() == piece && !decoded.contains(QChar(0))) {
            text += decoded;
            i += length;
        } else {
            text += QChar(0);
            ++i;
        }
    }
    // rsync reads a backslash as an escape only in a pattern that holds a wildcard; then each
    // wildcard character and backslash of the name is escaped.
    static const QString wildcards = QStringLiteral("*?[");
    const bool wild =
        text.contains(QChar(0)) ||
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return wildcards.contains(c); });
    QString pattern;
    for (const QChar c : std::as_const(text)) {
        if (c == QChar(0)) {
            pattern += u'?';
            continue;
        }
        if (wild && (wildcards.contains(c) || c == u'\\'))
            pattern += u'\\';
        pattern += c;
    }
    // Anchored at the copy's root; without a trailing slash it matches whatever type stands
    // there (an empty folder, a link, a file), and an excluded folder's copy is not looked
    // into for deletion.
    return QStringLiteral("--filter=- /") + pattern;
}

QStringList rsyncArguments(const QString &source, const QString &target, bool mirror,
                           const QList<QByteArray> &kept, const QList<QByteArray> &separate)
{
    // Once only: given twice, rsync leaves a mount point's folder out of the copy altogether,
    // and --delete then removes its copy.
    QStringList args{QStringLiteral("-a"), QStringLiteral("--sparse"),
                     QStringLiteral("--hard-links"), QStringLiteral("--one-file-system"),
                     QStringLiteral("--exclude=.DS_Store")};
    for (const QByteArray &path : separate)
        args.append(keepRule(path));
    if (mirror) {
        args.append(QStringLiteral("--delete"));
        for (const QByteArray &path : kept)
            args.append(keepRule(path));
    }
    args.append(source + u'/');
    args.append(target + u'/');
    return args;
}

QString summary(int ok, int failed, int driveFailed)
{
    if (failed > 0)
        return QStringLiteral("Backed up %1, %2 failed.").arg(ok).arg(failed) +
               (driveFailed > 0 ? QStringLiteral(" Check the drive has room and is writable.")
                                : QString());
    return QStringLiteral("Backed up %1 folder%2 to the drive.")
        .arg(ok)
        .arg(ok == 1 ? QString() : QStringLiteral("s"));
}

QString withNames(QString line, const QList<std::pair<QString, QString>> &names)
{
    for (const auto &[given, shown] : names) {
        // "/proc/self/fd/7" is not the start of "/proc/self/fd/70".
        const QRegularExpression path(QRegularExpression::escape(given) +
                                      QStringLiteral("(?![0-9])"));
        line.replace(path, shown);
    }
    return line;
}

namespace {

enum class Side { None, Source, Destination };

// rsync tags its errors with the part of the copy that met them: the sender reads the
// source; the generator and the receiver write the copy.
Side sideOf(const QString &line)
{
    if (line.startsWith(QLatin1String("rsync: [sender] ")) ||
        line.startsWith(QLatin1String("file has vanished: ")))
        return Side::Source;
    if (line.startsWith(QLatin1String("rsync: [receiver] ")) ||
        line.startsWith(QLatin1String("rsync: [Receiver] ")) ||
        line.startsWith(QLatin1String("rsync: [generator] ")))
        return Side::Destination;
    return Side::None;
}

} // namespace

void RsyncReport::add(const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return;
    if (m_first.isEmpty())
        m_first = text;
    switch (sideOf(text)) {
    case Side::Source:
        m_source = true;
        if (m_firstSource.isEmpty())
            m_firstSource = text;
        break;
    case Side::Destination:
        m_destination = true;
        break;
    case Side::None:
        break;
    }
}

QString RsyncReport::reason(int status) const
{
    if (fromSource(status) && !m_firstSource.isEmpty())
        return m_firstSource;
    if (!m_first.isEmpty())
        return m_first;
    return QStringLiteral("rsync stopped with status %1").arg(status);
}

bool RsyncReport::fromSource(int status) const
{
    return (status == 23 || status == 24) && m_source && !m_destination;
}

} // namespace FolderMirrorPlan
