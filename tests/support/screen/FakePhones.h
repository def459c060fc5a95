#pragma once

#include "DeviceModel.h"

// The phones the stand-in tools (FakeDevices) answer for, as the device model lists them.
namespace FakePhones {

// Anna's iPhone: paired, on a recent system.
[[nodiscard]] DeviceModel::Device anna();

} // namespace FakePhones
