#pragma once

#include <QString>

// The user's home folder. Honours HOME, so tests run against a fixture home.
[[nodiscard]] QString homeFolder();
