#include "QuitWatch.h"

#include "AppExit.h"

QuitWatch::QuitWatch()
{
    AppExit::instance()->resetForTesting();
    AppExit::instance()->setExitForTesting([this](int code) { m_codes.append(code); });
}

QuitWatch::~QuitWatch()
{
    AppExit::instance()->setExitForTesting({});
    AppExit::instance()->resetForTesting();
}
