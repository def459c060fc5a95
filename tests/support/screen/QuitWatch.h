#pragma once

#include <QList>

// While one lives, the app's one quit (AppExit) ends here instead of ending the test: each
// exit it would make is counted with its code. When it goes, the quit is ready again, its
// private folder open, as at a start.
class QuitWatch
{
public:
    QuitWatch();
    ~QuitWatch();
    QuitWatch(const QuitWatch &) = delete;
    QuitWatch &operator=(const QuitWatch &) = delete;

    [[nodiscard]] int exits() const { return int(m_codes.size()); }
    [[nodiscard]] const QList<int> &codes() const { return m_codes; }

private:
    QList<int> m_codes;
};
