// The USB link's reassembly of input reports into messages: whatever reports a unit sends, of
// whatever size its descriptor declares, through the reader thread into the message queue.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSeeds.h"
#include "link/HIDComm.h"
#include "link/MemoryHidDevice.h"
#include "sim/SimUsbLink.h"

using namespace corvex;

namespace {
const QByteArray kEnd = "$$END$$\r\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    const QList<QByteArray> frames = fuzz::DeviceFrames();
    // The first byte is the report size less one; several frames in one message, and one frame
    // over several reports.
    for (int i = 0; i + 2 < frames.size(); i += 37)
        for (char size : {char(63), char(7), char(0)}) seeds.append(size + frames[i] + "\r\n" + frames[i + 1] + "\r\n");
    fuzz::WriteSeeds(seeds, [](const QByteArray& s) { return fuzz::EveryLineAFrame(QByteArrayView(s).sliced(1)); });
    return 0;
}

// The first byte gives the report size (1-64); the rest is cut into reports of that size, the
// last padded with zeros as a unit pads it. A zero report and a last message follow, so the
// harness knows when the reader has taken everything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int reportSize = 1 + data[0] % 64;
    auto bus = std::make_shared<MemoryHidBus>();
    auto unit = std::make_shared<MemoryHidUnit>(sim::SimUsbLink::ReportDescriptor(reportSize, 64));
    bus->Attach(unit);
    HIDComm comm(std::make_unique<MemoryHidDevice>(bus));
    if (comm.OpenDevice() != HIDComm::kOpened) __builtin_trap();
    const QByteArrayView input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (qsizetype at = 0; at < input.size(); at += reportSize) {
        QByteArray report = input.sliced(at, qMin<qsizetype>(reportSize, input.size() - at)).toByteArray();
        report.append(QByteArray(reportSize - report.size(), '\0'));
        unit->SendInputReport(report);
    }
    unit->SendInputReport(QByteArray(reportSize, '\0'));
    for (qsizetype at = 0; at < kEnd.size(); at += reportSize) {
        QByteArray report = kEnd.mid(at, reportSize);
        report.append(QByteArray(reportSize - report.size(), '\0'));
        unit->SendInputReport(report);
    }
    if (kEnd.size() % reportSize == 0) unit->SendInputReport(QByteArray(reportSize, '\0'));
    // The lines as the session gets them: the reader's messages cut at each LF.
    bool ended = false;
    QObject::connect(&comm, &Transport::lineReceived, [&ended](const QByteArray& line) {
        if (line.size() > HIDComm::kBufferSize) __builtin_trap();  // the buffer bounds a message
        if (line == kEnd) ended = true;
    });
    QElapsedTimer t;
    t.start();
    // Generous: on a loaded machine the reader thread may wait seconds for a core; a reader that
    // is really stuck stays stuck.
    while (!ended && t.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!ended) QThread::usleep(50);
    }
    if (!ended) __builtin_trap();  // the last message never came out: the reader is stuck
    comm.CloseDevice();
    return 0;
}
