#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A throwaway home folder for one test: HOME, the XDG folders and the settings location
// all point inside it while it lives, and are put back afterwards. The machine's own folders
// (/Library, /Applications, /var/log, ...) are read from an empty tree of its own meanwhile
// (systemRoot()), beside the home, never inside it: what another program left on the machine
// is never what a test finds.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    [[nodiscard]] QString path() const { return m_dir.path(); }
    // The root the machine's own folders are read below while the home lives (empty at first:
    // a test that wants a /Library makes it there, with writeSystemFile()).
    [[nodiscard]] QString systemRoot() const { return m_system.path(); }
    // Creates a file (and its folders) below the system root, at the machine's path
    // absolute ("/Library/Logs/x.log"); returns its absolute path there.
    QString writeSystemFile(const QString &absolute, const QByteArray &bytes) const;
    // Absolute path of a file or folder inside the home.
    [[nodiscard]] QString file(const QString &relative) const;
    // Creates a file (and its folders) with the given bytes; returns its absolute path.
    QString write(const QString &relative, const QByteArray &bytes) const;
    // The non-empty lines of a file in the home (what a stand-in tool recorded); none when
    // the file is missing.
    [[nodiscard]] QStringList lines(const QString &relative) const;
    // Creates a file whose name need not be text: relative is the path's own bytes below the
    // home (its folders, made as needed, need not be text either). Returns the absolute path
    // as bytes.
    QByteArray writeNative(const QByteArray &relative, const QByteArray &bytes,
                           int mode = 0644) const;
    // What the file at a path given as bytes holds; none when nothing readable is there.
    [[nodiscard]] static std::optional<QByteArray> readNative(const QByteArray &path);
    // Creates a sparse file of the given size: big on paper, nothing on disk.
    QString writeSparse(const QString &relative, qint64 size) const;
    // Creates a folder (and its parents); returns its absolute path.
    QString mkdir(const QString &relative) const;
    // Copies a stand-in tool from tests/fakebin into the home's .local/bin, where the
    // shell runners look first.
    QString installFakeTool(const QString &name) const;
    // Writes an executable script into the home's .local/bin.
    QString installScript(const QString &name, const QByteArray &script) const;
    // Puts a stand-in helper script where the app looks for it, as the app accepts it: the
    // user's own executable file that nobody else can write to.
    QString installSorvick(const QByteArray &script) const;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_system;
    QByteArray m_oldSystemRoot;
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
    QByteArray m_oldConfigHome;
    QByteArray m_oldCacheHome;
};
