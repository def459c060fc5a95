#pragma once

#include "SeenRuns.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// Cuts a byte stream into printable runs and keeps the distinct texts among them: runs of tab,
// line feed, printable ASCII and the bytes of multi-byte UTF-8 characters, valid UTF-8,
// trimmed, at least four characters with a letter. Fed in pieces, a run may continue from one
// piece into the next, exactly as if the pieces were one buffer; only the open run is held,
// never the stream. At most SQLite::kDeletedTextCap texts are kept.
class PrintableScanner
{
public:
    // False once the cap is reached: nothing more can be kept.
    bool feed(const char *data, qsizetype size);
    // The texts kept, the open run judged first.
    QStringList finish();
    [[nodiscard]] bool full() const;
    // The texts kept so far (the open run not yet judged), and their bytes.
    [[nodiscard]] qsizetype count() const { return m_texts.size(); }
    [[nodiscard]] qint64 keptBytes() const { return m_keptBytes; }
    // The bytes of the run still open.
    [[nodiscard]] qsizetype openBytes() const { return m_open.size(); }
    [[nodiscard]] const QStringList &texts() const { return m_texts; }

    // A stream scanned in stretches side by side, each by a scanner of its own from just after
    // its first run end, is answered as one scanner would: the stretches are taken in order,
    // each as its bytes before that end, the end, the texts its scanner kept (adopt) and its
    // open run (takeOpen), all fed to one scanner.

    // Where the first byte that ends a run lies, or -1.
    [[nodiscard]] static qsizetype firstRunEnd(const uchar *bytes, qsizetype size);
    // Keeps those of texts not kept yet, in order, up to the cap; false once it is reached.
    bool adopt(const QStringList &texts);
    // Hands the open run over: none is held after.
    [[nodiscard]] QByteArray takeOpen() { return std::exchange(m_open, QByteArray()); }

private:
    bool closeRun(const uchar *begin, const uchar *end);
    void judgeRun(const uchar *s, qsizetype n);
    void endRun(const uchar *s, qsizetype n);
    void judge(const uchar *s, qsizetype n);
    void keep(QByteArray bytes, const QString &text);

    QByteArray m_open;
    QStringList m_texts;
    QSet<QByteArray> m_seenBytes;
    QSet<QString> m_seenTexts;
    SeenRuns m_seenRuns;
    qint64 m_keptBytes = 0;
};
