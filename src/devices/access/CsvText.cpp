#include "CsvText.h"

namespace {

void appendField(QString &out, const QString &field)
{
    // A lone carriage return is quoted too: readers of the common CSV form end a record there.
    const bool quoted = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                        field.contains(u'\r');
    if (!quoted) {
        out += field;
        return;
    }
    out += u'"';
    for (const QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void appendLine(QString &out, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += u',';
        appendField(out, fields[i]);
    }
    out += u'\n';
}

} // namespace

QString csvText(const SQLResult &result)
{
    if (!result.ok())
        return QStringLiteral("# ") + result.error + u'\n';
    QString out;
    appendLine(out, result.columns);
    for (const QStringList &row : result.rows)
        appendLine(out, row);
    return out;
}
