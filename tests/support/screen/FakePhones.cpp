#include "FakePhones.h"

#include "FakeDevices.h"

namespace FakePhones {

DeviceModel::Device anna()
{
    DeviceModel::Device device;
    device.udid = FakeDevices::kAnna;
    device.name = QStringLiteral("Anna's iPhone");
    device.product = QStringLiteral("iPhone15,2");
    device.deviceClass = QStringLiteral("iPhone");
    device.version = QStringLiteral("17.4.1");
    device.paired = true;
    return device;
}

} // namespace FakePhones
