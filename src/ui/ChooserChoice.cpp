#include "ChooserChoice.h"

#include "FolderListing.h"
#include "NativePath.h"
#include "TypedPath.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ChooserChoice {

namespace {

Answer taking(Answer::From from, const QList<QByteArray> &paths)
{
    Answer answer;
    answer.from = from;
    answer.paths = paths;
    return answer;
}

Answer entering(Answer::From from, const QByteArray &folder)
{
    Answer answer;
    answer.from = from;
    answer.enter = folder;
    return answer;
}

Answer refusing(Answer::From from, const QString &why, bool typed)
{
    Answer answer;
    answer.from = from;
    answer.refusal = why;
    answer.typedRefused = typed;
    return answer;
}

Answer escapedTyped(Answer::From from, const QString &text)
{
    return refusing(from, escapedTypedText(text), true);
}

// A tool of text names takes no name that is not text.
Answer checkedText(const Input &input, Answer answer)
{
    if (input.takesAnyName)
        return answer;
    for (const QByteArray &path : std::as_const(answer.paths)) {
        if (!NativePath::isText(path))
            return refusing(answer.from,
                            QStringLiteral("“%1” has a name that can't be shown as text, and only "
                                           "names that can are taken here. Rename it, then choose "
                                           "again.")
                                .arg(NativePath::visible(path)),
                            false);
    }
    return answer;
}

// The Folder field, when it names something other than the folder shown.
std::optional<Answer> fromFolderField(const Input &input, const LookUp &lookUp)
{
    constexpr auto from = Answer::From::FolderField;
    if (input.folderField.isEmpty() || input.folderField == folderText(input.folder))
        return std::nullopt;
    const std::optional<QByteArray> bytes = typedBytes(input.folderField, input.folder);
    if (!bytes)
        return escapedTyped(from, input.folderField);
    const QByteArray path = TypedPath::resolve(*bytes, input.folder, input.home);
    if (path == input.folder)
        return std::nullopt;
    const Found found = lookUp(path);
    if (!found.there)
        return refusing(from, notThereText(path, found.error), true);
    if (found.folder)
        return entering(from, path);
    if (input.mode == Mode::Folder)
        return refusing(
            from, QStringLiteral("“%1” is a file, not a folder.").arg(NativePath::visible(path)),
            true);
    return taking(from, {path});
}

// The name field, when it says something other than the rows.
std::optional<Answer> fromNameField(const Input &input, const LookUp &lookUp)
{
    constexpr auto from = Answer::From::NameField;
    if (input.mode == Mode::Folder || input.nameField.isEmpty() ||
        input.nameField == rowsSay(input.rows))
        return std::nullopt;
    std::optional<QByteArray> bytes = typedBytes(input.nameField, input.folder);
    if (!bytes)
        return escapedTyped(from, input.nameField);
    QByteArray path = TypedPath::resolve(*bytes, input.folder, input.home);
    Found found = lookUp(path);
    // A name saved without an ending gets the one offered, unless it names a folder to open.
    if (input.mode == Mode::Save && !input.defaultSuffix.isEmpty() && !found.folder &&
        !bytes->endsWith('/') && !input.nameField.section(u'/', -1).contains(u'.')) {
        *bytes += '.' + QFile::encodeName(input.defaultSuffix);
        path = TypedPath::resolve(*bytes, input.folder, input.home);
        found = lookUp(path);
    }
    if (found.there)
        return found.folder ? entering(from, path) : taking(from, {path});
    if (input.mode != Mode::Save || found.error != ENOENT || bytes->endsWith('/'))
        return refusing(from, notThereText(path, found.error), true);
    // A new name, saved into a folder that must be there.
    const QByteArray folder = FolderListing::parentOf(path);
    const Found holder = lookUp(folder);
    if (!holder.there)
        return refusing(from, notThereText(folder, holder.error), true);
    if (!holder.folder)
        return refusing(
            from, QStringLiteral("“%1” is a file, not a folder.").arg(NativePath::visible(folder)),
            true);
    return taking(from, {path});
}

Answer fromRows(const Input &input)
{
    constexpr auto from = Answer::From::Rows;
    QList<QByteArray> files;
    QList<QByteArray> folders;
    for (const Row &row : input.rows)
        (row.isDir ? folders : files).append(FolderListing::joined(input.folder, row.name));
    if (input.mode == Mode::Folder) {
        if (folders.size() > 1)
            return refusing(from, QStringLiteral("Highlight one folder."), false);
        if (!folders.isEmpty())
            return taking(from, folders);
        return taking(Answer::From::FolderShown, {input.folder});
    }
    if (!folders.isEmpty() && files.isEmpty() && folders.size() == 1)
        return entering(from, folders.constFirst());
    if (!folders.isEmpty())
        return refusing(from,
                        QStringLiteral("Folders are highlighted too: highlight only files, or open "
                                       "a folder to choose in it."),
                        false);
    if (files.isEmpty())
        return refusing(from,
                        input.mode == Mode::Save ? QStringLiteral("Type a name for the file.")
                                                 : QStringLiteral("Nothing is chosen."),
                        false);
    return taking(from, files);
}

} // namespace

Found lookUp(const QByteArray &path)
{
    Found found;
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0) {
        found.error = errno;
        return found;
    }
    found.there = true;
    found.folder = S_ISDIR(st.st_mode);
    return found;
}

QString rowsSay(const QList<Row> &rows)
{
    QStringList files;
    for (const Row &row : rows) {
        if (!row.isDir)
            files << row.shown;
    }
    if (files.size() == 1)
        return files.constFirst();
    for (QString &file : files)
        file = u'"' + file + u'"';
    return files.join(u' ');
}

QString folderText(const QByteArray &folder)
{
    return NativePath::isText(folder) ? QFile::decodeName(folder) : NativePath::shown(folder);
}

std::optional<QByteArray> typedBytes(const QString &text, const QByteArray &folder)
{
    const QString shown = folderText(folder);
    QByteArray head;
    QString rest = text;
    if (text == shown) {
        return folder;
    } else if (text.startsWith(shown + u'/')) {
        head = folder;
        rest = text.mid(shown.size());
    }
    if (rest.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return head + QFile::encodeName(rest);
}

bool readsTyping(const Input &input)
{
    const bool folderTyped =
        !input.folderField.isEmpty() && input.folderField != folderText(input.folder);
    const bool nameTyped = input.mode != Mode::Folder && !input.nameField.isEmpty() &&
                           input.nameField != rowsSay(input.rows);
    return folderTyped || nameTyped;
}

Answer decide(const Input &input, const LookUp &lookUp)
{
    if (std::optional<Answer> folder = fromFolderField(input, lookUp))
        return checkedText(input, *folder);
    if (std::optional<Answer> name = fromNameField(input, lookUp))
        return checkedText(input, *name);
    return checkedText(input, fromRows(input));
}

QString escapedTypedText(const QString &text)
{
    return QStringLiteral("“%1” holds “\uFFFD”, which marks a name shown escaped: such a name "
                          "can't be typed. Highlight its row instead.")
        .arg(text);
}

QString notThereText(const QByteArray &path, int error)
{
    const QString shown = NativePath::visible(path);
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("Nothing named “%1” is there. Check the path.").arg(shown);
    return QStringLiteral("“%1” can't be opened: %2.")
        .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace ChooserChoice
