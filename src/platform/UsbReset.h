#pragma once

#include <QString>

// The administrator command that restarts the phone connection service by ending usbmuxd
// (the system starts it again when a device is plugged in). Absolute tool paths only: the
// command runs with administrator rights. Its status is 0 whether or not usbmuxd ran.
[[nodiscard]] QString usbResetCommand();
