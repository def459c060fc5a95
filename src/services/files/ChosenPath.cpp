#include "ChosenPath.h"

#include "NativePath.h"
#include "TypedPath.h"

#include <QFile>
#include <QList>

#include <sys/stat.h>

namespace {

bool isThere(const QByteArray &path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

// A name as a dialog reads it: inside a path, where a leading byte-order mark is a character
// like any other rather than dropped.
QString readAs(const QByteArray &name)
{
    return QFile::decodeName('/' + name).mid(1);
}

ChosenPath::Resolved refused(const QString &why)
{
    return {QByteArray(), why};
}

} // namespace

namespace ChosenPath {

Resolved resolve(const QByteArray &answered, Last last, bool textOnly)
{
    if (!answered.startsWith('/'))
        return refused(QStringLiteral("Only a file or folder on this computer can be chosen."));
    const QList<QByteArray> parts = TypedPath::components(answered);
    QByteArray path("/");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        // A part that is not text came as its own bytes: it stands for itself only. One that
        // is text may be how the dialog read a name that is not.
        const bool text = NativePath::isText('/' + part);
        const QString reads = readAs(part);
        QList<QByteArray> matches;
        for (const QByteArray &name : NativePath::namesIn(path)) {
            if (name == part || (text && readAs(name) == reads))
                matches.append(name);
        }
        const QByteArray asGiven = joined(path, part);
        if (matches.size() > 1)
            return refused(QStringLiteral("“%1” reads the same as another name in its folder, "
                                          "one that is not text, so which of them was chosen "
                                          "can't be told. Rename one of them, then choose again.")
                               .arg(NativePath::visible(asGiven)));
        if (!matches.isEmpty())
            path = joined(path, matches.constFirst());
        // A folder that can't be listed (search permission only) still lets a name through
        // that is really there; a file to save may be new.
        else if (isThere(asGiven) || (last == Last::MayBeNew && i == parts.size() - 1))
            path = asGiven;
        // Said the same whether it went away or was never there (a name typed in).
        else
            return refused(QStringLiteral("Nothing named “%1” is there. Check the name, then "
                                          "choose again.")
                               .arg(NativePath::visible(asGiven)));
    }
    if (textOnly && !NativePath::isText(path))
        return refused(QStringLiteral("“%1” has a name that can't be shown as text, and only "
                                      "names that can are taken here. Rename it, then choose "
                                      "again.")
                           .arg(NativePath::visible(path)));
    return {path, QString()};
}

} // namespace ChosenPath
