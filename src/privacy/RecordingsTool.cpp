#include "RecordingsTool.h"

#include "HomeFolder.h"
#include "NativePath.h"
#include "VisibleText.h"

#include <QFileInfo>

using namespace PrivacyFiles;

namespace RecordingsTool {

QStringList folders(const QString &home)
{
    return {
        home + QStringLiteral("/Library/Application Support/com.apple.voicememos/Recordings"),
        home + QStringLiteral("/Library/Application Support/com.apple.VoiceMemos/Recordings"),
        home + QStringLiteral(
                   "/Library/Group Containers/group.com.apple.VoiceMemos.shared/Recordings"),
    };
}

bool isRecordingName(const QString &fileName)
{
    static const QStringList extensions = {QStringLiteral("m4a"),  QStringLiteral("caf"),
                                           QStringLiteral("wav"),  QStringLiteral("aifc"),
                                           QStringLiteral("aiff"), QStringLiteral("mp3")};
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

QList<Recording> list(const QStringList &folders, QStringList *refused)
{
    QList<Recording> recordings;
    for (const QByteArray &path : entriesOf(folders, refused)) {
        // The name is judged and shown as text (bad bytes written out); the file is only
        // ever reached by its own bytes.
        const QFileInfo info(NativePath::shown(fileName(path)));
        if (!isRecordingName(info.fileName()))
            continue;
        const Entry e = entry(path);
        recordings.append({freshId(), visibleText(info.completeBaseName()), NativePath::shown(path),
                           path, e.bytes, e.modified, e.listed});
    }
    newestFirst(recordings);
    return recordings;
}

QList<Recording> list()
{
    return list(folders(homeFolder()));
}

} // namespace RecordingsTool
