#include "ConfigFixture.h"

#include "configfile/ConfigFile.h"
#include "settings/DeviceSettings.h"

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

TEST_F(ConfigFileTest, ARefusedCheckLeavesAnExistingFileAlone) {
    ConnectTo(3.5, 2.5);
    const QString path = Path(QStringLiteral("kept.txt"));
    WriteAll(path, "old content\r\n");
    NumbersMT& table = tool->Numbers().Model();
    NumbersMT::Row r = table.At(0);
    r.number.clear();
    table.Update(0, r);
    EXPECT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Invalid);
    EXPECT_EQ(prompts.errors, QStringList{session->Tx(346)});

    r.number = QStringLiteral("+359888123456");
    table.Update(0, r);
    SetupTab().PowerSupplyFilterSE->SetValue(3);
    EXPECT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Invalid);
    EXPECT_EQ(prompts.errors.last(), session->Tx(335));
    EXPECT_EQ(ReadAll(path), "old content\r\n");
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("new.txt"))));

    SetupTab().PowerSupplyFilterSE->SetValue(0);
    QString error;
    EXPECT_EQ(Config().SaveAllToFile(Path(QStringLiteral("no/such/folder.txt")), &error),
              ConfigFile::SaveResult::WriteFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(prompts.errors.last(), error);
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
