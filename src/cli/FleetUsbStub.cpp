#include "cli/FleetUsbStub.h"

namespace corvex {

// No listing yet: usb:all finds no unit.
QList<UsbUnitInfo> ListUsbUnits() { return {}; }

}  // namespace corvex
