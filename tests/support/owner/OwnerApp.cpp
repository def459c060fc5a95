// Plays the app for the tests of children that must end with it, however it ends: it makes
// itself the subreaper of what its children start (as the app does), starts the command it is
// given through the runners, passes on every line the command prints, and then waits until it
// is killed.
#include "OwnedChildren.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList words = QCoreApplication::arguments().mid(1);
    if (words.isEmpty())
        return 2;
    OwnedChildren::becomeSubreaper();
    std::printf("owner %s\n", OwnedChildren::ownerMark().constData());
    std::fflush(stdout);
    const QString program = words.takeFirst();
    (void)shell(program, words, [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    return app.exec();
}
