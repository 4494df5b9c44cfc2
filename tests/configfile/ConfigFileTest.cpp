#include "ConfigFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include "configfile/ConfigFile.h"
#include "i18n/Codec1251.h"
#include "settings/DeviceSettings.h"
#include "tool/SettingsJson.h"

namespace corvex::test {

class ConfigFileTest : public ConfigFixture {
protected:
    static bool NotInFile(const QString& line) {
        for (const char* key : {"setup.deviceName:"})
            if (line.startsWith(QLatin1String(key))) return true;
        return false;
    }
    ConfigFile& Config() { return tool->Config(); }
};

// Which lines a file holds, in which order, for the firmware bands of the format.
TEST_F(ConfigFileTest, LinesByFirmwareBand) {
    struct Case {
        double fw, hw;
        QList<int> settings;  // after the device name and the number slots
        int slotCount;
    };
    const Case cases[] = {
        {3.5, 2.5, {381, 375, 384, 269, 272, 275, 233, 236, 239, 242, 263, 266, 278, 281}, 5},
        {4.20, 4.3, {381, 375, 384, 269, 272, 275, 233, 236, 245, 249, 239, 242, 602, 612, 462, 222, 259, 252}, 500},
        {4.10, 4.3, {381, 375, 384, 269, 272, 275, 233, 236, 245, 249, 239, 242, 259, 252}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fw);
        SetUp();
        ConnectTo(c.fw, c.hw);
        const QString path = Path(QStringLiteral("band.txt"));
        ASSERT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Saved);
        const QByteArray text = ReadAll(path);
        QList<int> expected{102, 140, 143, 146, 149, 152};
        for (int slot = 6; slot <= c.slotCount; ++slot) expected.append(155);
        expected += c.settings;
        EXPECT_EQ(Commands(text), expected);
        session->CloseLink();
    }
}

// Byte for byte: CR LF, code page 1251, no trailer, consecutive message identifiers from the
// counter, the number slots and settings as the write requests carry them.
TEST_F(ConfigFileTest, FileBytes) {
    Unit().deviceName = "Lift 3";
    Unit().callDuration = 15;
    device.Numbers().At(1) = {"+359888123456", 2, 1, 0, 1, 0, 0, 0, 0};
    device.Numbers().At(2) = {};
    ConnectTo(3.5, 2.5);
    const quint16 first = session->Channel().MsgIds().Current() + 1;
    const QString path = Path(QStringLiteral("bytes.txt"));
    ASSERT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Saved);
    const QByteArray text = ReadAll(path);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 1 + 20 + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(lines[0].startsWith("// Corvex unit: "));
    const auto id = [first](int i) { return QByteArray::number(first + i); };
    EXPECT_EQ(lines[1], "$$102," + id(0) + ",Lift 3\r");
    EXPECT_EQ(lines[2], "$$140," + id(1) + ",+359888123456,2,1,0,1,0,0,0,0\r");
    EXPECT_EQ(lines[3], "$$143," + id(2) + ",,0,0,0,0,0,0,0,0\r");
    EXPECT_EQ(lines[7], "$$381," + id(6) + ",15\r");
    for (int i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].endsWith('\r')) << i;
        if (i > 0) {
            ASSERT_EQ(lines[i].split(',')[1], id(i - 1)) << i;
        }
    }
}

// A backup is the unit's: what an upload would refuse or ask about (no primary number on
// firmware 3.50, a notification delay of 1-4, a Cyrillic name) is written as the unit holds it,
// with no question; a file that cannot be written leaves the earlier one as it was.
TEST_F(ConfigFileTest, NothingAnUploadWouldRefuseKeepsABackupFromBeingWritten) {
    struct Case {
        double fw, hw;
        QByteArray line;  // the line the unit's value gives, without its message identifier
    };
    const QByteArray name = cp1251::Encode(QStringLiteral("Асансьор 3"));
    const Case cases[] = {
        {3.5, 2.5, "$$140,,0,0,0,0,0,0,0,0"},
        {3.5, 2.5, "$$272,3"},
        {3.5, 2.5, "$$102," + name},
        {4.21, 4.3, "$$102," + name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        SetUp();
        Unit().deviceName = name;
        Unit().powerSupplyDelay = 3;
        ConnectTo(c.fw, c.hw);
        device.Numbers().At(1).number.clear();
        ASSERT_TRUE(S().ReadSetupBtnClick());
        const QString path = Path(QStringLiteral("backup.txt"));
        WriteAll(path, "old content\r\n");
        ConfigFile::SaveOptions unitOnly;
        unitOnly.unitValuesOnly = true;
        ASSERT_EQ(Config().SaveAllToFile(path, nullptr, unitOnly), ConfigFile::SaveResult::Saved);
        QList<QByteArray> lines;
        for (const QByteArray& l : ReadAll(path).split('\n')) {
            QList<QByteArray> pieces = l.trimmed().split(',');
            if (pieces.size() > 1 && pieces[0].startsWith("$$")) pieces.removeAt(1);
            lines.append(pieces.join(','));
        }
        EXPECT_TRUE(lines.contains(c.line)) << ReadAll(path).left(400).toStdString();
        EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join(';').toStdString();
        EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join(';').toStdString();
        session->CloseLink();
    }

    QString error;
    EXPECT_EQ(Config().SaveAllToFile(Path(QStringLiteral("no/such/folder.txt")), &error),
              ConfigFile::SaveResult::WriteFailed);
    EXPECT_TRUE(error.contains(QLatin1String("does not exist"))) << error.toStdString();
    EXPECT_EQ(prompts.errors.last(), error);
}

// A dump without some groups: each is asked for on its own. One the unit never answers fails
// the backup (named), or with markMissing is named in the file, which a load then refuses as
// incomplete unless told; the JSON shows it as null, not as a default.
TEST_F(ConfigFileTest, ABackupHoldsWhatTheUnitHoldsOrSaysWhatItLacks) {
    Unit().callDuration = 15;
    Unit().inputs[0].filter = 10;
    Unit().inputs[0].name = "Door";
    Unit().networkEnabled = 1;
    Unit().apn = "internet.apn";
    device.Options().dumpWithout = {380, 232, 601};
    ConnectTo(4.21, 4.3);
    EXPECT_EQ(S().UnreadGroups(), QList<GroupId>());
    ConfigFile::SaveOptions unitOnly;
    unitOnly.unitValuesOnly = true;
    const QString path = Path(QStringLiteral("gaps.txt"));
    ASSERT_EQ(Config().SaveAllToFile(path, nullptr, unitOnly), ConfigFile::SaveResult::Saved);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains(",15\r\n$$375,")) << text.right(600).toStdString();
    EXPECT_TRUE(text.contains(",10,Door,")) << text.right(600).toStdString();
    EXPECT_TRUE(text.contains(",1,internet.apn,")) << text.right(600).toStdString();
    session->CloseLink();

    // The call group stays silent.
    device.Options().silentCommands = {380};
    ASSERT_TRUE(Connect());
    EXPECT_EQ(S().UnreadGroups(), QList<GroupId>{GroupId::CallDuration});
    const QJsonObject json = SettingsJson::ToJson(*tool);
    EXPECT_TRUE(json.value("setup").toObject().value("callDuration").isNull());
    EXPECT_EQ(json.value("setup").toObject().value("callAttempts").toInt(), Unit().callAttempts);
    EXPECT_EQ(json.value("notRead").toArray(), QJsonArray{QStringLiteral("call duration")});

    WriteAll(path, "old content\r\n");
    QString error;
    EXPECT_EQ(Config().SaveAllToFile(path, &error, unitOnly), ConfigFile::SaveResult::Incomplete);
    EXPECT_TRUE(error.contains(QLatin1String("call duration"))) << error.toStdString();
    EXPECT_EQ(ReadAll(path), "old content\r\n");

    ConfigFile::SaveOptions marked = unitOnly;
    marked.markMissing = true;
    ASSERT_EQ(Config().SaveAllToFile(path, nullptr, marked), ConfigFile::SaveResult::Saved);
    const QByteArray partial = ReadAll(path);
    EXPECT_EQ(partial.split('\n').value(1), "// not read from the unit: call duration (381)\r");
    EXPECT_FALSE(partial.contains("\n$$381,"));
    EXPECT_TRUE(partial.contains("\n$$375,"));

    ConfigFile::LoadOptions load;
    load.fileName = QStringLiteral("gaps.txt");
    ConfigFile::LoadReport r = Config().LoadFile(path, load);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Lines().join('\n').contains("gaps.txt:2: the file is not a complete backup"))
        << r.Lines().join('\n').toStdString();
    EXPECT_EQ(r.applied, 0);
    load.allowMissing = true;
    r = Config().LoadFile(path, load);
    EXPECT_TRUE(r.Ok()) << r.Lines().join('\n').toStdString();
    // The values a file set are the file's, not the unit's.
    EXPECT_FALSE(S().ReadThisConnection(GroupId::CallAttempts));
}

// A unit read, saved, and loaded into a fresh session on a factory-fresh unit of the same kind:
// every value comes back. The device name is applied only when asked.
// Then the fresh unit gets the upload, and its dump gives the same values again.
TEST_F(ConfigFileTest, RoundTripThroughFileUploadAndDump) {
    for (const double fw : {4.21, 3.5}) {
        SCOPED_TRACE(fw);
        SetUp();
        const double hw = fw >= 4 ? 4.3 : 2.5;
        Unit().callDuration = 25;
        Unit().callAttempts = 4;
        Unit().reportHours = 48;
        Unit().reportType = 2;
        Unit().powerSupplyDelay = 30;
        Unit().networkEnabled = 1;
        Unit().apn = "internet.example";
        Unit().password = "secret";
        Unit().networkType = 2;
        Unit().voiceAttach = 1;
        Unit().inputs[0] = {5, "Door", 1, 1};
        Unit().inputs[1] = {7, "Button", 0, 0};
        Unit().inputs[3].name = "Smoke";
        Unit().outputs[0] = {2, 9, "Lamp", 1, 3};
        Unit().en8128 = {45, 1, 20, 2};
        device.Numbers().At(2) = {"+441234567", 1, 2, 0, 1, 0, 0, 0, 0};
        device.Numbers().At(300) = {"0035988", 2};
        ConnectTo(fw, hw);
        if (fw < 4) {
            ASSERT_TRUE(S().ReadSetupBtnClick());
        }
        const ConfigDiff::Snapshot read = ConfigDiff::Take(*tool);
        const QString path = Path(QStringLiteral("roundtrip.txt"));
        ASSERT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Saved);

        FakePrompts prompts2;
        sim::SimDevice fresh;
        fresh.Options().firmware = fw;
        fresh.Options().hardware = hw;
        fresh.Numbers().At(1).number = "+359888123456";
        ServiceTool tool2(prompts2);
        tool2.GetSession().SetTransportFactory([&fresh](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(fresh, name);
        });
        ASSERT_TRUE(tool2.GetSession().OpenComLink(QStringLiteral("SIM2"), 2000));
        if (fw < 4) {
            ASSERT_TRUE(tool2.Settings().ReadSetupBtnClick());
        }
        const ConfigFile::LoadReport report = tool2.Config().LoadFile(path, {});
        ASSERT_TRUE(report.Ok()) << report.Lines().join('\n').toStdString();
        QStringList changes = ConfigDiff::Compare(read, ConfigDiff::Take(tool2));
        changes.removeIf(NotInFile);
        EXPECT_EQ(changes, QStringList());
        EXPECT_TRUE(prompts2.errors.isEmpty()) << prompts2.errors.join(';').toStdString();

        if (fw >= 4) {
            ASSERT_TRUE(tool2.Settings().UploadSetupBtnClick());
            tool2.GetSession().CloseLink();
            ASSERT_TRUE(tool2.GetSession().OpenComLink(QStringLiteral("SIM2"), 2000));
            QStringList again = ConfigDiff::Compare(read, ConfigDiff::Take(tool2));
            again.removeIf(NotInFile);
            EXPECT_EQ(again, QStringList());
        }
        session->CloseLink();
    }
}

TEST(ConfigDiffTest, OneLinePerDifferingValue) {
    const ConfigDiff::Snapshot before{{"setup.callDuration", "15"},
                                      {"setup.network.password", "\"a\""},
                                      {"inputs[0].name", "\"Door\""},
                                      {"numbers[2].number", "\"\""}};
    const ConfigDiff::Snapshot after{{"setup.callDuration", "25"},
                                     {"setup.network.password", "\"b\""},
                                     {"inputs[0].name", "\"Door\""},
                                     {"numbers[2].number", "\"+441234567\""},
                                     {"numbers[2].incomingCall", "1"}};
    EXPECT_EQ(ConfigDiff::Compare(before, after),
              QStringList({"setup.callDuration: 15 -> 25", "setup.network.password: changed",
                           "numbers[2].number: \"\" -> \"+441234567\"", "numbers[2].incomingCall: (none) -> 1"}));
    EXPECT_TRUE(ConfigDiff::Compare(after, after).isEmpty());
}

}  // namespace corvex::test
