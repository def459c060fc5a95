#include "TextFileSaver.h"

#include "Continuation.h"
#include "ReportText.h"
#include "SaveAs.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QtConcurrent>

QString TextFileSaver::recoveredName(const QString &title)
{
    return ReportText::proposedFileName(
        QStringLiteral("recovered-") + title.toLower().replace(u' ', u'-'), QStringLiteral(".txt"));
}

QString TextFileSaver::writeTextFile(const QString &text, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const auto failed = [&name](const QString &why) {
        return QStringLiteral("Couldn't save “%1”: %2.").arg(name, why);
    };
    if (path.isEmpty())
        return QStringLiteral("Couldn't save: no file was chosen.");
    if (const QString problem = saveAs(path, text.toUtf8()); !problem.isEmpty())
        return failed(problem);
    return {};
}

void TextFileSaver::saveText(const QString &text, const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    if (m_running++ == 0)
        emit busyChanged();
    Continuation::after(QtConcurrent::run(workPool(), [text, path] {
        return writeTextFile(text, path);
    })).then(this, [this, file](const QString &error) {
        if (--m_running == 0)
            emit busyChanged();
        emit finished(file, error.isEmpty(), error);
    });
}

void TextFileSaver::saveLines(const QStringList &lines, const QUrl &file)
{
    saveText(lines.join(u'\n'), file);
}
