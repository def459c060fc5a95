#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Points the Homebrew locator at a folder for one test (HOMEBREW_PREFIX, put back
// afterwards), where stand-in tools can be placed in bin/.
class HomebrewPrefix
{
public:
    explicit HomebrewPrefix(const QString &prefix);
    ~HomebrewPrefix();
    HomebrewPrefix(const HomebrewPrefix &) = delete;
    HomebrewPrefix &operator=(const HomebrewPrefix &) = delete;

    [[nodiscard]] QString path() const { return m_prefix; }
    // The absolute path of a file in the prefix's bin folder.
    [[nodiscard]] QString bin(const QString &name) const;
    // Writes an executable script into bin/; returns its path.
    QString installTool(const QString &name, const QByteArray &script) const;
    // The lines the stand-in tools appended to bin/calls.log, in order.
    [[nodiscard]] QStringList calls() const;

private:
    QString m_prefix;
    QByteArray m_old;
};
