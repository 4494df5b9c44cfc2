// The JSON upload file, against a tool connected to units of several generations.
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzUnit.h"
#include "tool/SettingsJson.h"

using namespace corvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (const fuzz::Profile& p : fuzz::kProfiles) {
        fuzz::Connected c(p, true);
        seeds.append(QJsonDocument(SettingsJson::ToJson(*c.tool)).toJson(QJsonDocument::Compact));
    }
    seeds.append(R"({"setup":{"callDuration":1e19},"numbers":[{"slot":1e19}]})");
    fuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& units = fuzz::Units(true);
    if (size == 0) return 0;
    fuzz::Connected& unit = *units[data[0] % units.size()];
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (!doc.isObject()) return 0;
    QString error;
    QStringList ignored;
    SettingsJson::FromJson(*unit.tool, doc.object(), &error, &ignored);
    (void)SettingsJson::ToJson(*unit.tool);
    return 0;
}
