// The whole receive path of a session connected to the in-process unit: every line a unit may
// send, through the dispatcher into every feature's handlers, on units of several generations.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzUnit.h"

using namespace corvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (int p = 0; p < int(std::size(fuzz::kProfiles)); ++p)
        for (const QByteArray& f : fuzz::DeviceFrames()) seeds.append(char(p) + f + "\r\n");
    fuzz::WriteSeeds(seeds);
    return 0;
}

// The first byte picks the unit; the rest are lines as the port delivers them. Frames that
// need a valid CRC get one when the input ends a line with "*!" instead of a number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& units = fuzz::Units(false);
    if (size == 0) return 0;
    fuzz::Connected& unit = *units[data[0] % units.size()];
    CommandChannel& channel = unit.tool->GetSession().Channel();
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (QByteArray line : input.split('\n')) {
        if (line.endsWith("*!")) line = AppendCrc(line.chopped(2));
        channel.ProcessReceivedLine(line);
    }
    return 0;
}
