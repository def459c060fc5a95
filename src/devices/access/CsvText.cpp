#include "CsvText.h"

#include <QRegularExpression>

namespace {

// A cell a spreadsheet would read as a formula (=WEBSERVICE(…), +…, -…, @…, or one that starts
// with a tab or a carriage return, which some strip before they look): its text comes from the
// phone (a contact's name, a message), so it is written with a leading apostrophe and read as
// the text it is. A plain number ("-12.5", "+44") is no formula and stays a number.
QString neutralised(const QString &field)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (field.isEmpty())
        return field;
    const QChar first = field.front();
    const bool risky = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                       first == u'\t' || first == u'\r';
    if (!risky || field.contains(number))
        return field;
    return u'\'' + field;
}

void appendField(QString &out, const QString &given)
{
    const QString field = neutralised(given);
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
