#pragma once

#include "PostureExecutor.h"

// The shipped executor: security-level changes run as administrator shell commands.
class AdminShellExecutor : public PostureExecutor
{
};
