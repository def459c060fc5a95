#include "WipeRecords.h"

#include <QFileInfo>

QString WipeTarget::name() const
{
    return QFileInfo(path()).fileName();
}

QString WipeTarget::folder() const
{
    return QFileInfo(path()).path();
}

bool WipeTarget::inICloud() const
{
    return path().contains(QStringLiteral("/Library/Mobile Documents/"));
}

QString WipeStep::stateName() const
{
    switch (state) {
    case State::Running:
        return QStringLiteral("running");
    case State::Done:
        return QStringLiteral("done");
    case State::Skipped:
        return QStringLiteral("skipped");
    case State::Failed:
        return QStringLiteral("failed");
    case State::Pending:
        break;
    }
    return QStringLiteral("pending");
}
