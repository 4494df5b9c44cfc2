// The whole receive path of a session connected to the in-process unit: every line a unit may
// send, through the dispatcher into every feature's handlers, on units of several generations.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSeeds.h"
#include "session/Prompts.h"
#include "sim/SimTransport.h"
#include "tool/ServiceTool.h"

using namespace corvex;

namespace {

class QuietPrompts : public Prompts {
public:
    bool Confirm(const QString&) override { return false; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
};

struct Connected {
    QuietPrompts prompts;
    sim::SimDevice device;
    std::unique_ptr<ServiceTool> tool;
    explicit Connected(const fuzz::Profile& p) : device({.firmware = p.fw, .hardware = p.hw}) {
        tool = std::make_unique<ServiceTool>(prompts);
        Session& s = tool->GetSession();
        s.SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(device, name);
        });
        s.OpenComLink(QStringLiteral("SIM"), 2000);
        s.Monitor().SetHistoryLimit(100);
    }
};

}  // namespace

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
    static std::vector<std::unique_ptr<Connected>> units = [] {
        std::vector<std::unique_ptr<Connected>> u;
        for (const fuzz::Profile& p : fuzz::kProfiles) u.push_back(std::make_unique<Connected>(p));
        return u;
    }();
    if (size == 0) return 0;
    Connected& unit = *units[data[0] % units.size()];
    CommandChannel& channel = unit.tool->GetSession().Channel();
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (QByteArray line : input.split('\n')) {
        if (line.endsWith("*!")) line = AppendCrc(line.chopped(2));
        channel.ProcessReceivedLine(line);
    }
    return 0;
}
