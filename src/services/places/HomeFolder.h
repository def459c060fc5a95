#pragma once

// The places family: where the home folder and the machine's own folders are (tests move both).

#include <QString>

// The user's home folder. Honours HOME, so tests run against a fixture home.
[[nodiscard]] QString homeFolder();
