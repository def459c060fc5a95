#include "BackupReports.h"

#include "Counted.h"
#include "VisibleText.h"

#include <QStringList>

namespace BackupReports {
namespace {

QString domainLine(const DeviceModelDomainSummary &domain)
{
    return QStringLiteral("- ") + oneLine(domain.domain) + QStringLiteral(": ") +
           counted(domain.files, QStringLiteral("file"));
}

QString foundText(Found found)
{
    switch (found) {
    case Found::Yes:
        return QStringLiteral("found");
    case Found::NoRecords:
        return QStringLiteral("found, without records");
    case Found::No:
        return QStringLiteral("not found");
    case Found::Unreadable:
        return QStringLiteral("found, but it can't be read");
    case Found::NotChecked:
        break;
    }
    return QStringLiteral("not checked (its files can't be read yet)");
}

// Breaks the line, or reorders the text around it.
bool isEscaped(char32_t code)
{
    const QChar::Category category = QChar::category(code);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || isBidiControl(code);
}

} // namespace

QString cutNote()
{
    return QStringLiteral("Counted from the first %1 entries of the file list only; the backup "
                          "holds more.")
        .arg(kSummaryRows);
}

QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        switch (code) {
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        default:
            break;
        }
        if (isEscaped(code))
            out += QStringLiteral("\\u{") +
                   QString::number(uint(code), 16).toUpper().rightJustified(4, u'0') + u'}';
        else
            out += QString::fromUcs4(&code, 1);
    }
    return out;
}

QString unreadableListNote(const QString &why)
{
    return QStringLiteral("The file list (Manifest.db) can't be read: ") + oneLine(why) + u'.';
}

QString openedReport(const DeviceModelBackupRef &backup,
                     const QList<DeviceModelDomainSummary> &domains, bool cut,
                     const QString &listError)
{
    QStringList lines = {
        QStringLiteral("# Backup: ") + oneLine(backup.name),
        oneLine(backup.product) + QStringLiteral(" iOS ") + oneLine(backup.version),
        QStringLiteral("Last backup: ") + oneLine(backup.date),
        QStringLiteral("Encrypted: ") +
            (backup.encrypted ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("Folder: ") + oneLine(backup.folder),
        QString(),
        QStringLiteral("## Contents by domain"),
    };
    for (const DeviceModelDomainSummary &domain : domains)
        lines.append(domainLine(domain));
    if (cut)
        lines.append(cutNote());
    if (!listError.isEmpty())
        lines.append(unreadableListNote(listError));
    // Without a domain line the heading keeps its line feed.
    if (domains.isEmpty() && !cut && listError.isEmpty())
        return lines.join(u'\n') + u'\n';
    return lines.join(u'\n');
}

QString archiveReport(const DeviceModelDevice &device, const QString &backedUpAt,
                      const std::optional<QString> &location,
                      const std::optional<QString> &writtenTo,
                      const QList<DeviceModelDomainSummary> &domains, bool cut,
                      const Located &located)
{
    const QString where = location ? oneLine(*location) : QStringLiteral("-");
    QStringList lines = {
        QStringLiteral("# Korvane device archive report"),
        QString(),
        QStringLiteral("Device: ") + oneLine(device.name),
        QStringLiteral("Model: ") + oneLine(device.product) + QStringLiteral(" (") +
            oneLine(device.deviceClass) + u')',
        QStringLiteral("iOS: ") + oneLine(device.version),
        QStringLiteral("UDID: ") + oneLine(device.udid),
        QStringLiteral("Backed up: ") + backedUpAt,
        QStringLiteral("Location: ") + where,
        QString(),
        QStringLiteral("## Contents by domain"),
        QString(),
    };
    bool cameraRoll = false;
    for (const DeviceModelDomainSummary &domain : domains) {
        lines.append(domainLine(domain));
        cameraRoll = cameraRoll || domain.domain == QStringLiteral("CameraRollDomain");
    }
    if (cut)
        lines.append(cutNote());
    lines << QString() << QStringLiteral("## Personal data located")
          << QStringLiteral("- Messages database: ") + foundText(located.messages)
          << QStringLiteral("- Safari history (links): ") + foundText(located.safariHistory)
          << QStringLiteral("- Call history: ") + foundText(located.calls)
          << QStringLiteral("- Camera roll domain: ") +
                 (cameraRoll ? QStringLiteral("present") : QStringLiteral("not present"))
          << QString()
          << QStringLiteral("Written to: ") + (writtenTo ? oneLine(*writtenTo) : where);
    return lines.join(u'\n') + u'\n';
}

} // namespace BackupReports
