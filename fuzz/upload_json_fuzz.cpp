// The JSON upload file, against a tool connected to units of several generations.
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzUnit.h"
#include "sim/SimOptionsCli.h"
#include "tool/SettingsJson.h"

using namespace corvex;

// A seed is the profile byte and a file as the tool writes it for that unit: everything read
// from a unit with names, settings and a phone table of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (int p = 0; p < int(std::size(fuzz::kProfiles)); ++p) {
        fuzz::Connected c(fuzz::kProfiles[p], true, false);
        sim::LoadDemoContent(c.device);
        (void)c.tool->Settings().ReadAllSetup();
        (void)c.tool->Settings().ReadAllInOut();
        (void)c.tool->Numbers().ReadAll();
        seeds.append(char(p) + QJsonDocument(SettingsJson::ToJson(*c.tool)).toJson(QJsonDocument::Compact));
    }
    seeds.append(char(4) + QByteArray(R"({"setup":{"callDuration":1e19},"numbers":[{"slot":1e19}]})"));
    // Texts the unit would get other than written: a letter code page 1251 lacks, names longer
    // in Latin letters than their limit; phone-slot fields just above their bounds.
    seeds.append(char(4) + QStringLiteral(R"({"inputs":[{"name":"Durys ą"}]})").toUtf8());
    seeds.append(char(4) + QStringLiteral(R"({"setup":{"deviceName":"%1"}})").arg(QString(39, QChar(0x0416))).toUtf8());
    seeds.append(char(1) + QStringLiteral(R"({"inputs":[{"name":"%1"}]})").arg(QString(20, QChar(0x0429))).toUtf8());
    seeds.append(char(4) + QByteArray(R"({"numbers":[{"slot":2,"number":"+35988","incomingCall":16,"actionIn":[4,0,0,0],)"
                                      R"("smsOut":[2,0,0]}]})"));
    // A document of a unit that did not answer some groups: null values and the list of them.
    seeds.append(char(4) + QByteArray(R"({"setup":{"callDuration":null,"network":{"enabled":null,"apn":null}},)"
                                      R"("inputs":[{"filter":null,"name":null}],"outputTriggers":[null,3],)"
                                      R"("notRead":["call duration","input 1","mobile network"]})"));
    fuzz::WriteSeeds(seeds, [](const QByteArray& s) {
        return s.size() > 1 && QJsonDocument::fromJson(s.sliced(1)).isObject();
    });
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
