// The line feeder in both modes against tools connected to units of several generations: the
// first byte picks the unit and the mode; the rest is a configuration file (checked, then
// applied) or the text of a settings dump (split into frames and applied as the unit sent them).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzUnit.h"
#include "configfile/ConfigFile.h"
#include "configfile/LineFeeder.h"
#include "configfile/SettingsDump.h"
#include "i18n/Codec1251.h"
#include "tool/SettingsJson.h"

using namespace corvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (int i = 0; i < int(std::size(fuzz::kProfiles)); ++i) {
        fuzz::Connected c(fuzz::kProfiles[i], true);
        QByteArray file;
        c.tool->Config().BuildText(&file);
        seeds.append(char(2 * i) + file);
        QByteArray dump;
        for (const QByteArray& line : file.split('\n'))
            if (line.startsWith("$$")) dump += line.trimmed() + ',';
        seeds.append(char(2 * i + 1) + dump);
    }
    seeds.append(QByteArray(1, 0) + "$$602,1,1,apn,user,pa//ss,0\n$$0102,1,X\n$$+381,1,99\n{\"a\":1}\n");
    seeds.append(QByteArray(1, 1) + "$$602,1,1,apn,user,pa//ss,2,$$233,2,5,Door//Cab,1,0,$$102,3,");
    // Hand-edited files: blanks and signs in numbers, a file cut off in its last line, CR-only
    // line ends, lines twice, phone-slot fields just above their bounds, names longer in Latin
    // letters, a character the code page lacks, a long value, files of another firmware band.
    // The profile is the first byte halved, modulo the profiles: 8 and 0x80 (with the name) are 4.21.
    const char k421 = 8, k210 = 2, k421WithName = char(0x80);
    seeds.append(k421 + QByteArray("$$612,1,2, 5\r\n$$381,1, 25\r\n$$375,1,+4\r\n$$143,1,+35988, 2,0,0,0,0,0,0,0\r\n"));
    seeds.append(k421 + QByteArray("$$381,1,25\r\n$$602,526,1,internet.ap"));
    seeds.append(k421 + QByteArray("$$381,1,26\r$$375,1,4\r$$612,1,2,5\r"));
    seeds.append(k421 + QByteArray("$$381,1,10\r\n$$381,2,20\r\n$$143,1,+35988,1,0,0,0,0,0,0,0\r\n"
                                   "$$143,1,+35989,1,0,0,0,0,0,0,0\r\n$$155,1,+35988,1,1\r\n$$155,1,,0,1\r\n"));
    seeds.append(k421 + QByteArray("$$143,1,+35988,16,0,0,0,0,0,0,0\r\n$$146,1,+35988,1,0,4,0,0,0,0,0\r\n"
                                   "$$149,1,+35988,1,0,0,2,0,0,0,0\r\n$$155,1,+35988,1,496\r\n"));
    seeds.append(QByteArray(1, k421WithName) + "$$102,1," + cp1251::Encode(QString(39, QChar(0x0416))) +
                 "\r\n$$381,1,25\r\n");
    seeds.append(k210 + ("$$263,1," + cp1251::Encode(QString(20, QChar(0x0429))) + "\r\n"));
    seeds.append(k421 + QByteArray("$$233,1,5,Durys \x98,0,0\r\n"));
    seeds.append(k421 + ("$$233,1,5," + QByteArray(3000, 'A') + ",0,0\r\n"));
    seeds.append(k421 + QByteArray("// Corvex unit: X; firmware 2.10; hardware 2.20; serial 1; saved 2026-01-01 00:00\r\n"
                                   "$$384,1,0,0\r\n$$384,2,24,0\r\n"));
    seeds.append(k210 + QByteArray("$$155,1,+35970000006,1,1\r\n$$155,2,,0,2\r\n$$155,3,,0,3\r\n$$143,1,+359,1,0,0,0,0,0,0,0\r\n"));
    // Files cut short: a last line without its line end (part of its last number lost, a lone
    // "$", a command alone); a file that names groups its unit did not answer; a name as the
    // unit holds it in Cyrillic letters.
    seeds.append(k421 + QByteArray("$$375,1,4\r\n$$381,1,2"));
    seeds.append(k421 + QByteArray("$$375,1,4\r\n$$252,"));
    seeds.append(k421 + QByteArray("$$375,1,4\r\n$"));
    seeds.append(k421 + QByteArray("// Corvex unit: X; firmware 4.21; hardware 4.30; serial CVX1; saved 2026-01-01 00:00\r\n"
                                   "// not read from the unit: call duration (381), input 1 (233)\r\n$$375,1,4\r\n"));
    seeds.append(QByteArray(1, k421WithName) + "$$102,1," + cp1251::Encode(QStringLiteral("Асансьор 3")) +
                 "\r\n$$381,1,25\r\n");
    // The first check: a file is read rather than refused whole (empty, JSON, nothing to apply);
    // a dump's text splits into at least one frame.
    fuzz::WriteSeeds(seeds, [](const QByteArray& seed) {
        if (seed.size() < 2) return false;
        const QByteArray body = seed.mid(1);
        if (seed[0] % 2) return !SettingsDump::SplitFrames(body).isEmpty();
        fuzz::Connected unit(fuzz::kProfiles[(quint8(seed[0]) / 2) % std::size(fuzz::kProfiles)], true);
        ConfigFile::LoadOptions options;
        options.fileName = QStringLiteral("seed.txt");
        return unit.tool->Config().ApplyText(cp1251::Decode(body), options).refusal.isEmpty();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& units = fuzz::Units(true);
    if (size == 0) return 0;
    fuzz::Connected& unit = *units[(data[0] / 2) % units.size()];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        ConfigFile::LoadOptions options;
        options.withName = (data[0] & 0x80) != 0;
        options.fileName = QStringLiteral("fuzz.txt");
        const ConfigFile::LoadReport report = unit.tool->Config().ApplyText(cp1251::Decode(body), options);
        (void)report.Lines();
    } else {
        LineFeeder::Feed(unit.tool->GetSession().GetDispatcher(), SettingsDump::SplitFrames(body),
                         LineFeeder::Mode::Dump, false);
    }
    (void)SettingsJson::ToJson(*unit.tool);
    return 0;
}
