// Firmware files (.dat) as a technician may pick them: damaged, truncated, made with other keys,
// archives built to exhaust memory, markers and version texts of any shape. The preparation must
// refuse them with a text or prepare an image, never crash or read past the end.
//
// The first byte chooses what the rest is: even, the .dat file as it is; odd, the archive inside
// it, scrambled here, so the fuzzer works on the zip structure itself.
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "firmware/FirmwareFile.h"
#include "i18n/Texts.h"
#include "sim/FirmwarePack.h"

using namespace corvex;

namespace {

const QByteArray kKey = sim::FirmwarePack::ParseKey(QStringLiteral("17,200,3,99,250,42,7,128,64,1,255,33"));
const QByteArray kConstant = QByteArrayLiteral("Qv7#k9Z");

PositionKey Key() {
    std::array<quint8, PositionKey::kLength> values{};
    for (int i = 0; i < PositionKey::kLength; ++i) values[size_t(i)] = quint8(kKey[i]);
    return PositionKey(values);
}

QByteArray Archive(const QByteArray& image, int level) {
    return sim::FirmwarePack::Zip({{"fw.bin", image}}, sim::FirmwarePack::Password(kKey, kConstant), level, nullptr);
}

struct SharedState {
    Texts texts;
    PositionKey key = Key();
};
const SharedState& Shared() {
    static const SharedState shared;
    return shared;
}

// The first byte: bit 0 scrambles the rest here (the fuzzer then works on the zip itself), the
// rest picks a unit in its loader without hardware or a unit of one of two generations.
FirmwareFile::Result PrepareInput(const QByteArray& input) {
    if (input.isEmpty()) return {};
    QByteArray bytes = input.mid(1);
    if (input[0] & 1) bytes = sim::FirmwarePack::Scramble(bytes, kKey);
    const Versions units[] = {{0, 0}, {4.21, 4.3}, {2.10, 2.2}};
    const Versions unit = units[(quint8(input[0]) >> 1) % 3];
    return FirmwareFile::Prepare(bytes, Shared().key, kConstant, unit, Shared().texts, unit.hardware > 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (const char* version : {"4.30", "2.11", "5.05", "99999999999", "-1", "4.x"}) {
        const QByteArray image = sim::FirmwarePack::MakeImage(version, 600);
        seeds.append('\0' + sim::FirmwarePack::Dat(image, kKey, kConstant, nullptr));
        seeds.append('\1' + Archive(image, 6));
        seeds.append('\1' + Archive(image, 0));
    }
    QByteArray padded = sim::FirmwarePack::MakeImage("4.30", 300);
    padded.append(8000, char(0xFF));
    seeds.append('\1' + Archive(padded, 9));
    seeds.append('\1' + sim::FirmwarePack::Zip({{"fw.bin", sim::FirmwarePack::MakeImage("4.30", 600)}}, "other12", 6,
                                               nullptr));
    // The first check: the archive inside opens (a wrong password is past it: the zip was read).
    fuzz::WriteSeeds(seeds, [](const QByteArray& seed) {
        const FirmwareFile::Result r = PrepareInput(seed);
        return r.ok || (!r.error.isEmpty() && r.error != Shared().texts.Text(312) && r.error != Shared().texts.Text(315));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const FirmwareFile::Result r = PrepareInput(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const PositionKey& key = Shared().key;
    if (r.ok) {
        // What the transfer takes from a prepared image.
        const PreparedImage& p = r.prepared;
        if (!(p.version > 0 && p.version < FirmwareFile::kMaxVersion)) __builtin_trap();
        (void)p.AnnouncedVersion();
        (void)p.Scrambled(key, 2048);
        (void)FirmwareFile::HardwareFor(p.version);
    } else if (r.error.isEmpty()) {
        __builtin_trap();  // a refusal always has its text
    }
    return 0;
}
