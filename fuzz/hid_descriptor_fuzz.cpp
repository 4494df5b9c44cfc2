// The HID report descriptor a unit (or anything that claims to be one) hands over when it is
// opened: the report lengths the USB link is sized by.
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "link/HidReportDescriptor.h"
#include "sim/SimUsbLink.h"

using namespace corvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (int in : {1, 8, 64, 255})
        for (int out : {1, 64, 1024}) seeds.append(sim::SimUsbLink::ReportDescriptor(in, out));
    // Report IDs, a push and pop, a feature report, a long item.
    seeds.append(QByteArray::fromHex("0600ff0901a101850175089540094081028502953f0991910285037508961000"
                                     "09b1b102a4750895040981a102b4c0"));
    seeds.append(QByteArray::fromHex("fe0201aabb0600ff0901a1017508954009018102c0"));
    fuzz::WriteSeeds(seeds, [](const QByteArray& s) {
        HidReportLengths l;
        return ParseReportDescriptor(s, &l) && (l.input > 0 || l.output > 0 || l.feature > 0);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HidReportLengths l;
    QString error;
    const bool ok = ParseReportDescriptor(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &l, &error);
    if (ok && (l.input < 0 || l.output < 0 || l.feature < 0)) __builtin_trap();
    if (!ok && error.isEmpty()) __builtin_trap();  // a refusal always says why
    return 0;
}
