/*
 * Tests the preparation of a firmware file with no link involved. The .dat is descrambled with the
 * position key and opened as a password-protected zip whose password comes from the constant. Its
 * first entry is then checked for the product marker, the version range and the unit's hardware
 * and firmware. The simulator's FirmwarePack builds every input, from raw zips to full .dat files,
 * so each layer can be broken on its own. Further tests pin the prepared image's numbers, the
 * per-block transfer scrambling, the archive password, the extraction limits, the block frame text
 * and the loading of keys from settings.
 */
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/MemoryZip.h"
#include "i18n/Texts.h"
#include "link/Frame.h"

using namespace corvex;
using namespace corvex::test;
using sim::FirmwarePack;

namespace {

// Supplies the message texts Prepare reports; a default instance gives the English texts the rows
// compare against.
const Texts kTexts;

// Versions is given as {firmware, hardware} of the unit; the default unit runs firmware 4.21 on
// hardware 4.30.
FirmwareFile::Result Prepare(const QByteArray& dat, Versions device = {4.21, 4.3}) {
    return FirmwareFile::Prepare(dat, TestKey(), kTestConstant.toLatin1(), device, kTexts);
}

// Applies the file-level scrambling with the key bytes, turning a zip into what the packing tool
// writes. Prepare undoes this first, which is why a plain zip is refused.
QByteArray Scrambled(const QByteArray& zip) {
    return FirmwarePack::Scramble(zip, TestKeyBytes());
}
// The archive password derived from the key and the constant, whose derivation
// ArchivePasswordIsTheConstantDescrambled checks byte by byte.
QByteArray Password() {
    return FirmwarePack::Password(TestKeyBytes(), kTestConstant.toLatin1());
}
// Level 0 stores entries uncompressed and 9 packs hardest; an empty password gives an archive
// without encryption.
QByteArray ZipOf(const QList<FirmwarePack::Entry>& entries, int level = 6, QByteArray password = Password()) {
    return FirmwarePack::Zip(entries, password, level, nullptr);
}

// The bytes come from a function called inside the test, so each row builds its input only when it
// runs, after shared images such as kImage418 exist.
struct FileCase {
    const char* name;
    std::function<QByteArray()> dat;
    Versions device;
    QString error;  // empty: accepted
};

// Lets gtest name a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class FileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileCases, RefusedWithItsTextOrAccepted) {
    const FileCase& c = GetParam();
    const FirmwareFile::Result r = Prepare(c.dat(), c.device);
    // ok must agree with whether an error is expected, and the error text must match exactly;
    // detail is printed to show the underlying reason.
    EXPECT_EQ(r.ok, c.error.isEmpty()) << r.detail.toStdString();
    EXPECT_EQ(r.error, c.error);
}

// A 5000-byte image for version 4.18, shared by many rows; 4.18 is the lowest version the table
// accepts on hardware 4.30.
const QByteArray kImage418 = FirmwarePack::MakeImage("4.18", 5000);
// Expected when the archive password is refused, which is how a file made with other keys shows
// up.
const QString kWrongKeys = QStringLiteral(
    "The file does not open with the configured firmware keys (position key and password constant). It was made "
    "with other keys, or the keys in the settings are wrong.");

INSTANTIATE_TEST_SUITE_P(
    Preparation, FileCases,
    ::testing::Values(FileCase{"empty file", [] { return QByteArray(); }, {4.21, 4.3}, "File length ERROR."},
                      FileCase{"zip without the file scrambling",
                               [] {
                                   // A valid zip with the right password but no file-level
                                   // scrambling: descrambling turns it into bytes that no longer
                                   // read as an archive.
                                   return ZipOf({{"fw", kImage418}});
                               },
                               {4.21, 4.3},
                               "Error in firmware file."},
                      FileCase{"not an archive at all",
                               [] { return Scrambled(QByteArray(3000, 'x')); },
                               {4.21, 4.3},
                               "Error in firmware file."},
                      FileCase{"made with other keys (the encryption check refuses the password)",
                               [] {
                                   // The same image under a seven-character password that is not
                                   // the derived one; the refusal uses the wrong-keys text.
                                   return Scrambled(ZipOf({{"fw", kImage418}}, 6, "1234567"));
                               },
                               {4.21, 4.3},
                               kWrongKeys},
                      FileCase{"damaged inside the encrypted entry",
                               [] {
                                   QByteArray zip = ZipOf({{"fw", kImage418}}, 6);
                                   // A third into the archive: inside the entry's data.
                                   const qsizetype at = zip.size() / 3;
                                   // XOR with 0x5A flips four bits of one byte. The file is then
                                   // refused with the generic error, not the wrong-keys text.
                                   zip[at] = char(zip[at] ^ 0x5A);
                                   return Scrambled(zip);
                               },
                               {4.21, 4.3},
                               "Error in firmware file."},
                      FileCase{"image padded with 0xFF to 256 KiB",
                               [] {
                                   QByteArray image = FirmwarePack::MakeImage("4.30", 1024);
                                   // Pads the image to 262144 bytes with 0xFF. The file is
                                   // accepted, so trailing padding disturbs neither the version
                                   // nor the product check.
                                   image.append(256 * 1024 - image.size(), char(0xFF));
                                   return Scrambled(ZipOf({{"fw", image}}, 9));
                               },
                               {4.21, 4.3},
                               {}},
                      FileCase{"version that overflows the announcement",
                               [] { return TestDat(FirmwarePack::MakeImage("99999999999", 3000)); },
                               {4.21, 4.3},
                               "The firmware version in the file (99999999999) is outside the range 0 to 100."},
                      FileCase{"negative version",
                               [] { return TestDat(FirmwarePack::MakeImage("-4.30", 3000)); },
                               {4.21, 4.3},
                               "The firmware version in the file (-4.30) is outside the range 0 to 100."},
                      FileCase{"version 0",
                               [] { return TestDat(FirmwarePack::MakeImage("0.00", 3000)); },
                               {4.21, 4.3},
                               "The firmware version in the file (0.00) is outside the range 0 to 100."},
                      FileCase{"version 100",
                               [] { return TestDat(FirmwarePack::MakeImage("100", 3000)); },
                               {4.21, 4.3},
                               "The firmware version in the file (100) is outside the range 0 to 100."},
                      FileCase{"version 99.99 on hardware 5",
                               [] { return TestDat(FirmwarePack::MakeImage("99.99", 3000)); },
                               {5.1, 5.0},
                               {}},
                      FileCase{"archive without password",
                               [] {
                                   // An empty password gives an unencrypted archive, which Prepare
                                   // also accepts.
                                   return Scrambled(ZipOf({{"fw", kImage418}}, 6, {}));
                               },
                               {4.21, 4.3},
                               {}},
                      FileCase{"stored entry",
                               [] {
                                   // Level 0 stores the entry uncompressed, which extraction also
                                   // accepts.
                                   return Scrambled(ZipOf({{"fw", kImage418}}, 0));
                               },
                               {4.21, 4.3},
                               {}},
                      FileCase{"first entry without version marker, second entry fine",
                               [] {
                                   // Only the first entry counts: its missing version marker
                                   // refuses the file even though entry b would pass. MakeImage's
                                   // third and fourth arguments switch the product and the version
                                   // marker.
                                   return Scrambled(
                                       ZipOf({{"a", FirmwarePack::MakeImage("4.18", 3000, true, false)},
                                              {"b", kImage418}}));
                               },
                               {4.21, 4.3},
                               "Wrong file type. Missing firmware version."},
                      FileCase{"no product marker",
                               [] { return TestDat(FirmwarePack::MakeImage("4.18", 3000, false)); },
                               {4.21, 4.3},
                               "Wrong device firmware."},
                      FileCase{"product marker with another product",
                               [] {
                                   QByteArray image = kImage418;
                                   // Both names have 12 characters, so only the product differs
                                   // and the image stays 5000 bytes.
                                   image.replace("CORVEX_PANEL", "OTHER_PANELX");
                                   return TestDat(image);
                               },
                               {4.21, 4.3},
                               "Wrong device firmware."},
                      FileCase{"version text not a number",
                               [] { return TestDat(FirmwarePack::MakeImage("4.x8", 3000)); },
                               {4.21, 4.3},
                               "'4.x8' is not a valid firmware version."},
                      FileCase{"hardware 4.30 needs 4.18",
                               [] { return TestDat(FirmwarePack::MakeImage("4.17", 3000)); },
                               {4.21, 4.30},
                               "Device with HW version 4.30 can not update with FW version 4.17"},
                      FileCase{"4.18 on hardware 4.30", [] { return TestDat(kImage418); }, {4.21, 4.30}, {}},
                      FileCase{"generation bands: hardware 3.99, version 4.00",
                               [] { return TestDat(FirmwarePack::MakeImage("4.00", 3000)); },
                               {3.5, 3.99},
                               "Device with HW version 3.99 can not update with FW version 4.00"},
                      FileCase{"hardware 4.00, version 4.00",
                               [] { return TestDat(FirmwarePack::MakeImage("4.00", 3000)); },
                               {3.5, 4.00},
                               {}},
                      FileCase{"hardware 2.2 needs 2.12",
                               [] { return TestDat(FirmwarePack::MakeImage("2.11", 3000)); },
                               {2.10, 2.20},
                               "Device with this HW version can not update with FW version lower than 2.12"},
                      FileCase{"hardware 2.19, version 2.11",
                               [] { return TestDat(FirmwarePack::MakeImage("2.11", 3000)); },
                               {2.10, 2.19},
                               {}},
                      FileCase{
                          "boot loader with hardware 4.3", [] { return TestDat(kImage418); }, {0, 4.3}, {}}));

// One downgrade case: the unit's current firmware and hardware, the file's version, and whether
// one warning is expected.
struct WarningCase {
    double firmware;
    double hardware;
    const char* version;
    bool warned;
};

TEST(FirmwareFile, DowngradeWarningsLetThePreparationGoOn) {
    // In these cases a drop of 0.02 below the running firmware warns and a drop of 0.01 does not.
    // A unit reporting firmware 0 gets no warning. Every case is still accepted.
    for (const WarningCase& c : {WarningCase{2.05, 2.1, "2.03", true}, WarningCase{2.03, 2.1, "2.02", false},
                                 WarningCase{1.18, 1.5, "1.16", true}, WarningCase{1.17, 1.5, "1.16", false},
                                 WarningCase{0, 2.1, "2.03", false}}) {
        const FirmwareFile::Result r =
            Prepare(TestDat(FirmwarePack::MakeImage(c.version, 3000)), {c.firmware, c.hardware});
        EXPECT_TRUE(r.ok) << c.firmware << " " << c.version << " " << r.error.toStdString();
        EXPECT_EQ(r.warnings.size(), c.warned ? 1 : 0) << c.firmware << " " << c.version;
        if (c.warned) {
            EXPECT_TRUE(r.warnings.first().startsWith(QStringLiteral("The selected version is lower")));
        }
    }
}

TEST(FirmwareFile, PreparedImageKeepsVersionSizeAndCrc) {
    // The prepared image keeps the entry's bytes unchanged, and its crc is the line CRC-16 over
    // them.
    const FirmwareFile::Result r = Prepare(TestDat(kImage418));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.prepared.image, kImage418);
    EXPECT_DOUBLE_EQ(r.prepared.version, 4.18);
    EXPECT_EQ(r.prepared.Size(), 5000u);
    EXPECT_EQ(r.prepared.crc, LineCrc16(kImage418));
    // The announcement carries the version times 100 as an integer: 4.18 gives 418 and 2.1 gives
    // 210.
    EXPECT_EQ(r.prepared.AnnouncedVersion(), 418);
    EXPECT_EQ((PreparedImage{{}, 0, 2.1}.AnnouncedVersion()), 210);
    // Block count rounds up: 5000 / 2048 = 2.44, so 3 blocks, while 4096 bytes fit exactly into 2.
    EXPECT_EQ(r.prepared.BlockCount(2048), 3);
    PreparedImage exact{QByteArray(4096, 'x'), 0, 4.18};
    EXPECT_EQ(exact.BlockCount(2048), 2);
}

TEST(FirmwareFile, TransferKeyRestartsAtEveryBlockAndTheCrcDoesNotDependOnTheBlockSize) {
    const QByteArray image = FirmwarePack::MakeImage("4.18", 5000);
    const PreparedImage p{image, LineCrc16(image), 4.18};
    const PositionKey key = TestKey();
    const auto& k = key.Values();
    for (int blockSize : {256, 2048}) {
        // Transfer scrambling adds a key value to each byte modulo 256 and keeps the size. The key
        // value is chosen by the offset inside its block, taken modulo the 12 key values.
        const QByteArray s = p.Scrambled(TestKey(), blockSize);
        ASSERT_EQ(s.size(), image.size());
        for (qsizetype at = 0; at < image.size(); ++at) {
            // Example: offset 300 with 256-byte blocks is offset 44 in the second block, key index
            // 44 % 12 = 8; with 2048-byte blocks it stays offset 300, index 300 % 12 = 0.
            const quint8 expected = quint8(quint8(image[at]) + k[size_t((at % blockSize) % 12)]);
            ASSERT_EQ(quint8(s[at]), expected) << "block size " << blockSize << " offset " << at;
        }
        QByteArray back = s;
        // Descrambling block by block must restore the image exactly, so the CRC equals the one
        // taken before scrambling, whatever the block size.
        TestKey().DescramblePerBlock(back, blockSize);
        EXPECT_EQ(LineCrc16(back), p.crc);
    }
    // At offset 256 the two block sizes part: one restarts the key, the other goes on.
    EXPECT_NE(p.Scrambled(TestKey(), 256)[256], p.Scrambled(TestKey(), 2048)[256]);
}

TEST(FirmwareFile, ArchivePasswordIsTheConstantDescrambled) {
    const QByteArray constant = kTestConstant.toLatin1();
    // Each of the seven password bytes is the constant's byte at that index minus the key value at
    // the same index, modulo 256. The result must also agree with the simulator's own derivation.
    const QByteArray password = TestKey().Password(constant);
    ASSERT_EQ(password.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(quint8(password[i]), quint8(quint8(constant[i]) - TestKey().Values()[size_t(i)]));
    EXPECT_EQ(password, Password());
}

TEST(MemoryZipLimits, BombsAndOversizedEntriesAreRefusedWithoutExtracting) {
    // 20 MiB of zeros: past the size cap and far past the ratio.
    const QByteArray bomb = ZipOf({{"fw", QByteArray(20 * 1024 * 1024, '\0')}}, 9);
    ASSERT_FALSE(bomb.isEmpty());
    // 20 MiB packed into under 100 KiB is a ratio above 200 to 1.
    EXPECT_LT(bomb.size(), 100 * 1024);
    // 17 MiB that does not compress: only the size cap holds it back.
    QByteArray noise(17 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(7);
    // Fills four bytes at a time from a fixed seed, so the noise is the same on every run; 17 MiB
    // divides evenly by 4.
    gen.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // Level 0 stores the noise, so the archive itself is over 17 MiB and its ratio gives no hint.
    const QByteArray oversized = ZipOf({{"fw", noise}}, 0);

    for (const QByteArray& zip : {bomb, oversized}) {
        // Each archive is refused by the extractor itself with no data returned, and through
        // Prepare with the generic file error.
        const MemoryZip::Entry e = MemoryZip::ExtractFirst(zip, Password());
        EXPECT_FALSE(e.ok());
        EXPECT_TRUE(e.data.isEmpty());
        const FirmwareFile::Result r = Prepare(Scrambled(zip));
        EXPECT_EQ(r.error, QStringLiteral("Error in firmware file.")) << r.detail.toStdString();
    }
    // Both refusals name the 16 MiB cap on an entry's size.
    EXPECT_TRUE(MemoryZip::ExtractFirst(bomb, Password()).problem.contains(QLatin1String("16 MiB")));
    EXPECT_TRUE(MemoryZip::ExtractFirst(oversized, Password()).problem.contains(QLatin1String("16 MiB")));
    // 4 MiB of zeros packs a thousandfold; under the size cap it is no bomb.
    const MemoryZip::Entry dense = MemoryZip::ExtractFirst(ZipOf({{"fw", QByteArray(4 * 1024 * 1024, '\0')}}, 9), Password());
    EXPECT_TRUE(dense.ok()) << dense.problem.toStdString();
    EXPECT_EQ(dense.data.size(), 4 * 1024 * 1024);
}

TEST(MemoryZipLimits, TruncatedArchiveIsRefused) {
    const QByteArray zip = ZipOf({{"fw", kImage418}});
    // Cuts after 10 bytes, at the middle, and 10 bytes before the end; even losing only the last
    // 10 bytes must be refused.
    for (qsizetype cut : {qsizetype(10), zip.size() / 2, zip.size() - 10})
        EXPECT_FALSE(MemoryZip::ExtractFirst(zip.left(cut), Password()).ok()) << cut;
}

TEST(FirmwareFile, BlockFrameCarriesUppercaseHexAndTheMonitorLineDoesNot) {
    QByteArray monitor;
    // Data bytes 00 AB 7F appear as uppercase hex 00AB7F. The monitor copy puts --- in place of
    // the data but keeps the frame's tail from '*' unchanged, so it shows the CRC sent on the
    // wire.
    const QByteArray frame = FirmwareUpdate::BlockFrame(12, 3, QByteArray("\x00\xAB\x7f", 3), &monitor);
    EXPECT_TRUE(frame.startsWith("$$65,12,3,00AB7F,*"));
    EXPECT_TRUE(CheckLineCrc(frame));
    EXPECT_EQ(monitor, "$$65,12,3,---," + frame.mid(frame.indexOf('*')));
}

TEST(FirmwareSettingsFile, KeysFromTheIniAndOverridesFromTheCommandLine) {
    QTemporaryFile ini;
    ASSERT_TRUE(ini.open());
    // PositionKey holds 12 comma-separated byte values; the INI also sets the stall limit in
    // seconds.
    ini.write(
        "[Firmware]\nPositionKey=1,2,3,4,5,6,7,8,9,10,11,12\nPasswordConstant=abcdefg\nStallTimeoutSeconds="
        "12\n");
    ini.close();
    QString error;
    FirmwareSettings s = FirmwareSettings::Load(ini.fileName(), {}, {}, &error);
    ASSERT_TRUE(s.HasKeys()) << error.toStdString();
    EXPECT_EQ(s.key->Values()[11], 12);
    EXPECT_EQ(s.passwordConstant, "abcdefg");
    EXPECT_EQ(s.stallSeconds, 12);

    // Key text and constant passed in take the place of what the file holds.
    s = FirmwareSettings::Load(ini.fileName(), kTestKeyText, kTestConstant, &error);
    EXPECT_EQ(s.key->Values(), TestKey().Values());
    EXPECT_EQ(s.passwordConstant, kTestConstant.toLatin1());

    // Refused key texts: too few values, a value above 255, and a value that is not a number. Each
    // leaves no key and sets an error.
    for (const char* bad : {"1,2,3", "1,2,3,4,5,6,7,8,9,10,11,256", "1,2,3,4,5,6,7,8,9,10,11,x"}) {
        error.clear();
        EXPECT_FALSE(FirmwareSettings::Load({}, QLatin1String(bad), kTestConstant, &error).HasKeys()) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
    // A five-character constant is refused where the seven-character ones pass.
    EXPECT_FALSE(FirmwareSettings::Load({}, kTestKeyText, QStringLiteral("short"), &error).HasKeys());
    // No file and no overrides give no keys at all.
    EXPECT_FALSE(FirmwareSettings::Load({}, {}, {}, &error).HasKeys());
}

}  // namespace
