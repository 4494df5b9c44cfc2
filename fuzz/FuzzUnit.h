#pragma once

// A tool connected to the in-process unit of one profile, with prompts that answer every
// question the same way and show nothing.
#include <memory>
#include <vector>

#include "FuzzSeeds.h"
#include "session/Prompts.h"
#include "sim/SimTransport.h"
#include "tool/ServiceTool.h"

namespace corvex::fuzz {

class QuietPrompts : public Prompts {
public:
    explicit QuietPrompts(bool answer) : answer_(answer) {}
    bool Confirm(const QString&) override { return answer_; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}

private:
    bool answer_;
};

struct Connected {
    QuietPrompts prompts;
    sim::SimDevice device;
    std::unique_ptr<ServiceTool> tool;
    Connected(const Profile& p, bool answer) : prompts(answer), device({.firmware = p.fw, .hardware = p.hw}) {
        tool = std::make_unique<ServiceTool>(prompts);
        Session& s = tool->GetSession();
        s.SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(device, name);
        });
        s.OpenComLink(QStringLiteral("SIM"), 2000);
        s.Monitor().SetHistoryLimit(100);
    }
};

// One connected tool per profile, made once for the whole run.
inline std::vector<std::unique_ptr<Connected>>& Units(bool answer) {
    static std::vector<std::unique_ptr<Connected>> units = [answer] {
        std::vector<std::unique_ptr<Connected>> u;
        for (const Profile& p : kProfiles) u.push_back(std::make_unique<Connected>(p, answer));
        return u;
    }();
    return units;
}

}  // namespace corvex::fuzz
