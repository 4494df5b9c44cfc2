#pragma once

// Stand-in for the USB unit listing of link/TransportFactory.h until it is there; remove this
// file and its .cpp when it is, and include "link/TransportFactory.h" in Fleet.cpp instead.
#include <QList>
#include <QString>

namespace corvex {

struct UsbUnitInfo {
    QString serial;
    QString path;
    QString product;
};
QList<UsbUnitInfo> ListUsbUnits();

}  // namespace corvex
