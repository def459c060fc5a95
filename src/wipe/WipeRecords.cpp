#include "WipeRecords.h"

#include "NativePath.h"

QByteArray WipeTarget::nativePath() const
{
    return NativePath::fromUrl(url);
}

QByteArray WipeTarget::wipedPath() const
{
    return canonical.isEmpty() ? nativePath() : canonical;
}

QString WipeTarget::visiblePath() const
{
    return NativePath::visible(wipedPath());
}

QString WipeTarget::name() const
{
    const QByteArray path = wipedPath();
    return NativePath::visible(path.mid(path.lastIndexOf('/') + 1));
}

QString WipeTarget::folder() const
{
    const QByteArray path = wipedPath();
    const qsizetype slash = path.lastIndexOf('/');
    return NativePath::visible(slash <= 0 ? QByteArray("/") : path.left(slash));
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
