#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include "link/HIDComm.h"

namespace corvex::test {

// Waits (without running queued calls) until the reader queued n items, or ms passed.
inline QList<UsbMessage> TakeMessages(HIDComm& comm, int n, int ms = 2000) {
    QList<UsbMessage> out;
    QElapsedTimer t;
    t.start();
    UsbMessage m;
    while (out.size() < n && t.elapsed() < ms) {
        if (comm.PopMessage(&m))
            out.append(m);
        else
            QThread::msleep(1);
    }
    return out;
}

}  // namespace corvex::test
