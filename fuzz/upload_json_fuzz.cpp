// The JSON upload file, against a tool connected to units of several generations.
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSeeds.h"
#include "session/Prompts.h"
#include "sim/SimTransport.h"
#include "tool/ServiceTool.h"
#include "tool/SettingsJson.h"

using namespace corvex;

namespace {

class QuietPrompts : public Prompts {
public:
    bool Confirm(const QString&) override { return true; }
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
        tool->GetSession().SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(device, name);
        });
        tool->GetSession().OpenComLink(QStringLiteral("SIM"), 2000);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (const fuzz::Profile& p : fuzz::kProfiles) {
        Connected c(p);
        seeds.append(QJsonDocument(SettingsJson::ToJson(*c.tool)).toJson(QJsonDocument::Compact));
    }
    seeds.append(R"({"setup":{"callDuration":1e19},"numbers":[{"slot":1e19}]})");
    fuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<std::unique_ptr<Connected>> units = [] {
        std::vector<std::unique_ptr<Connected>> u;
        for (const fuzz::Profile& p : fuzz::kProfiles) u.push_back(std::make_unique<Connected>(p));
        return u;
    }();
    if (size == 0) return 0;
    Connected& unit = *units[data[0] % units.size()];
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (!doc.isObject()) return 0;
    QString error;
    QStringList ignored;
    SettingsJson::FromJson(*unit.tool, doc.object(), &error, &ignored);
    (void)SettingsJson::ToJson(*unit.tool);
    return 0;
}
