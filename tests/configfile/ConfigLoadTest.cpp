// Loading a configuration file strictly and honestly, complete files, and the round trip
// save -> factory reset -> load -> upload -> read on every firmware band.
#include "ConfigFixture.h"

#include <QJsonObject>

#include "configfile/ConfigFile.h"
#include "i18n/Codec1251.h"
#include "maintenance/Maintenance.h"
#include "settings/DeviceSettings.h"
#include "tool/SettingsJson.h"

namespace corvex::test {

class ConfigLoadTest : public ConfigFixture {
protected:
    ConfigFile& Config() { return tool->Config(); }
    ConfigFile::LoadReport Load(const QByteArray& bytes, bool withName = false) {
        const QString path = Path(QStringLiteral("in.txt"));
        WriteAll(path, bytes);
        ConfigFile::LoadOptions o;
        o.withName = withName;
        o.fileName = QStringLiteral("in.txt");
        return Config().LoadFile(path, o);
    }
    static QByteArray Line(const QByteArray& text, const QByteArray& start) {
        for (const QByteArray& l : text.split('\n'))
            if (l.startsWith(start)) return l.trimmed();
        return {};
    }
};

// Each wrong file of a technician's day: what is applied, what is said, and that a bad value
// leaves everything as it was.
TEST_F(ConfigLoadTest, StrictLoadReportsByFileAndLine) {
    struct Case {
        const char* name;
        QByteArray text;
        bool ok;
        const char* said;  // a line of the report that must be there
        int applied;
        int ignored;
    };
    const Case cases[] = {
        {"attempts out of range", "$$381,1,25\r\n$$375,1,99\r\n", false, "in.txt:2: call attempts", 0, 0},
        {"duration 0", "$$381,1,0\r\n", false, "in.txt:1: call duration", 0, 0},
        {"output mode 7", "$$381,1,25\r\n$$239,1,7,5,Lamp,0,0,\r\n", false, "in.txt:2: output 1 (Out1NumModeCBox)", 0, 0},
        {"output time 999", "$$239,1,2,999,Lamp,0,0,\r\n", false, "in.txt:1: output 1 (Out1TimeSE)", 0, 0},
        {"trigger 55", "$$239,1,2,9,Lamp,0,55,\r\n", false, "in.txt:1: output 1 (Out1FromInCBox)", 0, 0},
        {"23-character name", "$$233,1,5,ABCDEFGHIJKLMNOPQRSTUVW,0,0\r\n", false, "longer than 20", 0, 0},
        {"slashes cut a value", "$$602,1,1,apn,user,pa//ss,0\r\n", false, "starts a comment", 0, 0},
        {"phone number letters", "$$143,1,+35988x,1,0,0,0,0,0,0,0\r\n", false, "in.txt:1: phone slot 2", 0, 0},
        {"identity line", "$$90,1,Corvex FW: 3.00 HW: 2.00\r\n$$381,1,25\r\n", true,
         "in.txt:1: ignored: command 90 is not a configuration line", 1, 1},
        {"name by report and odd spellings", "$$100,1,X\r\n$$0102,1,Y\r\n$$+102,1,Z\r\n$$381,1,25\r\n", true,
         "device name in the file: Z (not applied)", 1, 3},
        {"unknown frame", "$$5,1,2\r\n$$381,1,25 // call\r\n", true, "in.txt:1: ignored: command 5", 1, 1},
        {"not a frame", "hello\r\n\r\n// note\r\n$$381,1,25\r\n", true, "in.txt:1: ignored: not a frame", 1, 1},
        {"empty file", "", false, "holds no configuration line", 0, 0},
        {"hostname", "corvex-bench\n", false, "holds no configuration line", 0, 1},
        {"JSON", "{\"setup\":{\"callDuration\":25}}", false, "use upload --from", 0, 0},
    };
    ConnectTo(4.21, 4.3);
    const int duration = SetupTab().DurationOfConversationSE->Value();
    const QString name = SetupTab().DeviceNameEdit->TextValue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupTab().DurationOfConversationSE->SetValue(duration);
        const ConfigFile::LoadReport r = Load(c.text);
        const QStringList lines = r.Lines();
        EXPECT_EQ(r.Ok(), c.ok) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.filter(QLatin1String(c.said)).size() == 1) << lines.join('\n').toStdString();
        EXPECT_EQ(r.applied, c.applied);
        EXPECT_EQ(r.ignoredCount, c.ignored);
        EXPECT_EQ(lines.last(), QStringLiteral("%1 %2 applied, %3 ignored")
                                    .arg(c.applied)
                                    .arg(c.applied == 1 ? "line" : "lines")
                                    .arg(c.ignored));
        EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), c.ok ? 25 : duration);
        EXPECT_EQ(SetupTab().DeviceNameEdit->TextValue(), name);
        EXPECT_TRUE(session->Identity().FwAtLeast(4.21));
    }
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join(';').toStdString();
    EXPECT_TRUE(Sent().isEmpty());

    // The name applies when asked, whatever the spelling of its command.
    const ConfigFile::LoadReport r = Load("$$0102,1,Lift 3\r\n", true);
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.nameApplied);
    EXPECT_EQ(SetupTab().DeviceNameEdit->TextValue(), QStringLiteral("Lift 3"));
}

TEST_F(ConfigLoadTest, FilesThatAreNoConfigurationAreRefusedBeforeTheyAreRead) {
    ConnectTo(4.21, 4.3);
    QByteArray big(ConfigFile::kMaxFileBytes + 1, 'x');
    ConfigFile::LoadReport r = Load(big);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.refusal.contains("more than the 1048576")) << r.refusal.toStdString();
    r = Load(QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0$$381,1,25\n", 20));
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.refusal.contains("not a text file")) << r.refusal.toStdString();
}

// UTF-8 without a byte-order mark is what editors write; code page 1251 stays the default.
TEST_F(ConfigLoadTest, Utf8WithoutMarkIsReadAsUtf8) {
    ConnectTo(4.21, 4.3);
    const QString door = QStringLiteral("Врата");
    ConfigFile::LoadReport r = Load("$$233,1,5," + door.toUtf8() + ",0,0\r\n");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(InOutTab().In1TxtEdit->TextValue(), door);
    EXPECT_TRUE(r.notes.filter("read as UTF-8").size() == 1) << r.Lines().join('\n').toStdString();
    r = Load("$$233,1,5," + cp1251::Encode(QStringLiteral("Врати")) + ",0,0\r\n");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(InOutTab().In1TxtEdit->TextValue(), QStringLiteral("Врати"));
    EXPECT_TRUE(r.notes.filter("UTF-8").isEmpty());
}

// A file saved on one firmware band and loaded on another: what is not applied is said, and the
// placeholder report type of a file from before report types does not switch the report off.
TEST_F(ConfigLoadTest, AnotherFirmwareBandIsNamed) {
    Unit().reportHours = 48;
    Unit().inputs[0] = {5, "Door", 1, 0};
    ConnectTo(3.5, 2.5);
    ASSERT_TRUE(S().ReadSetupBtnClick());
    const QString old = Path(QStringLiteral("old.txt"));
    ASSERT_EQ(Config().SaveAllToFile(old), ConfigFile::SaveResult::Saved);
    session->CloseLink();

    SetUp();
    Unit().reportHours = 12;
    Unit().reportType = 1;
    Unit().inputs[0] = {9, "Gate", 0, 0};
    ConnectTo(5.05, 5.0);
    ASSERT_EQ(SetupTab().ReportTypeGB->Value(), 1);
    ConfigFile::LoadOptions o;
    o.fileName = QStringLiteral("old.txt");
    ConfigFile::LoadReport r = Config().LoadFile(old, o);
    const QString said = r.Lines().join('\n');
    EXPECT_TRUE(r.Ok()) << said.toStdString();
    EXPECT_TRUE(said.contains("saved from a unit of firmware 3.50, hardware 2.50")) << said.toStdString();
    EXPECT_TRUE(said.contains("input 1 has 1 values where this unit")) << said.toStdString();
    EXPECT_TRUE(said.contains("not applied, written for another firmware band: input 1, input 2")) << said.toStdString();
    EXPECT_TRUE(said.contains("the report type is not applied")) << said.toStdString();
    EXPECT_EQ(SetupTab().AutomaticReportSE->Value(), 48);
    EXPECT_EQ(SetupTab().ReportTypeGB->Value(), 1);
    EXPECT_EQ(InOutTab().In1TxtEdit->TextValue(), QStringLiteral("Gate"));
    EXPECT_EQ(InOutTab().In1FilterSE->Value(), 9);
}

// The dump carries values as the unit holds them; a file cannot carry "//", so saving says so.
TEST_F(ConfigLoadTest, SlashesSurviveTheDumpAndSavingWarns) {
    Unit().networkEnabled = 1;
    Unit().password = "pa//ss";
    Unit().networkType = 2;
    Unit().inputs[0] = {5, "Door//Cab", 1, 0};
    ConnectTo(4.21, 4.3);
    EXPECT_EQ(SetupTab().GprsPasswordEdit->TextValue(), QStringLiteral("pa//ss"));
    EXPECT_EQ(SetupTab().GprsTypeNetworkCBox->Value(), 2);
    EXPECT_EQ(InOutTab().In1TxtEdit->TextValue(), QStringLiteral("Door//Cab"));
    EXPECT_EQ(InOutTab().In1FilterSE->Value(), 5);

    const QString path = Path(QStringLiteral("slashes.txt"));
    ASSERT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Saved);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains("input 1 \"Door//Cab\", mobile network \"pa//ss\""))
        << prompts.warnings[0].toStdString();
    const QList<int> commands = Commands(ReadAll(path));
    EXPECT_FALSE(commands.contains(602));
    EXPECT_FALSE(commands.contains(233));
    EXPECT_TRUE(commands.contains(236));

    // Typed, from JSON or from a file, "//" is refused like "," and "*".
    EXPECT_FALSE(SetupTab().GprsApnEdit->SetUserText(QStringLiteral("a//b")));
    QString error;
    QStringList ignored;
    EXPECT_FALSE(SettingsJson::FromJson(
        *tool, QJsonObject{{"setup", QJsonObject{{"network", QJsonObject{{"user", "u//x"}}}}}}, &error, &ignored));
    EXPECT_TRUE(error.contains("\"//\"")) << error.toStdString();
}

// A saved file holds every group the unit has, after one comment line naming the unit.
TEST_F(ConfigLoadTest, CompleteFileWithHeader) {
    ConnectTo(4.21, 4.3);
    const QString path = Path(QStringLiteral("complete.txt"));
    ASSERT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Saved);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.startsWith("// Corvex unit: ")) << text.left(120).toStdString();
    EXPECT_TRUE(text.left(text.indexOf('\n')).contains("; firmware 4.21; hardware 4.30; serial "));
    const QList<int> commands = Commands(text);
    EXPECT_EQ(commands.mid(commands.size() - 3), QList<int>({222, 259, 252}));
}

// The upload after a load writes only what differs: an unchanged Cyrillic name asks nothing.
TEST_F(ConfigLoadTest, UploadWritesOnlyWhatDiffers) {
    Unit().deviceName = cp1251::Encode(QStringLiteral("Асансьор 2"));
    ConnectTo(4.21, 4.3);
    const QString path = Path(QStringLiteral("same.txt"));
    prompts.defaultAnswer = true;
    ASSERT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Saved);
    prompts.questions.clear();
    QByteArray text = ReadAll(path);
    const QByteArray duration = Line(text, "$$381,");
    text.replace(duration, duration.left(duration.lastIndexOf(',') + 1) + "77");
    const ConfigDiff::Snapshot snap = ConfigDiff::Take(*tool);
    ConfigFile::LoadReport r = Load(text);
    ASSERT_TRUE(r.Ok()) << r.Lines().join('\n').toStdString();
    EXPECT_EQ(ConfigDiff::Compare(snap, ConfigDiff::Take(*tool)), QStringList{"setup.callDuration: 3 -> 77"});
    ASSERT_TRUE(Config().LoadPending());
    const ConfigFile::Differences d = Config().LoadedDifferences();
    EXPECT_EQ(d.groups, QList<GroupId>{GroupId::CallDuration});
    EXPECT_TRUE(d.phoneSlots.isEmpty());
    QString outcome;
    device.ClearReceived();
    ASSERT_TRUE(Config().UploadLoaded(&outcome)) << outcome.toStdString();
    EXPECT_EQ(Sent(), QList<quint16>{381});
    EXPECT_EQ(Unit().callDuration, 77);
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join(';').toStdString();
    EXPECT_FALSE(Config().LoadPending());
}

// What the user set without uploading is not the unit's: a file holding the same value still
// writes it. A second file is compared with the unit before the first, and any read of the
// unit ends the comparison.
TEST_F(ConfigLoadTest, UploadAfterLoadComparesWithTheUnit) {
    ConnectTo(4.21, 4.3);
    ASSERT_EQ(Unit().callAttempts, 2);
    ASSERT_TRUE(SetupTab().AttemptsForCallSE->SetUserValue(4));
    ASSERT_TRUE(Load("$$375,1,4\r\n").Ok());
    ASSERT_TRUE(Load("$$381,1,30\r\n").Ok());
    ASSERT_TRUE(Load("$$381,1,3\r\n").Ok());  // back to what the unit holds
    EXPECT_EQ(Config().LoadedDifferences().groups, QList<GroupId>{GroupId::CallAttempts});
    QString outcome;
    device.ClearReceived();
    ASSERT_TRUE(Config().UploadLoaded(&outcome)) << outcome.toStdString();
    EXPECT_EQ(Sent(), QList<quint16>{375});
    EXPECT_EQ(Unit().callAttempts, 4);

    ASSERT_TRUE(Load("$$381,1,30\r\n").Ok());
    EXPECT_TRUE(Config().LoadPending());
    ASSERT_TRUE(S().ReadSetupBtnClick());
    EXPECT_FALSE(Config().LoadPending());
    EXPECT_FALSE(Config().UploadLoaded());
}

// After a factory reset the pages show what the unit holds now.
TEST_F(ConfigLoadTest, FactoryResetReadsTheUnitAgain) {
    Unit().callDuration = 40;
    ConnectTo(4.21, 4.3);
    ASSERT_EQ(SetupTab().DurationOfConversationSE->Value(), 40);
    EXPECT_EQ(tool->GetMaintenance().FactorySettingsBtnClick(), Maintenance::Outcome::Done);
    EXPECT_EQ(tool->GetMaintenance().LastReread(), Maintenance::Reread::Done);
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 3);
    ASSERT_FALSE(prompts.infos.isEmpty());
    EXPECT_EQ(prompts.infos.last(), session->Tx(343) + "\n" + session->Tx(1000));
}

// Save -> factory reset -> load (with the name) -> upload what differs -> read: every setting
// of the unit comes back, on every firmware band, with Cyrillic and maximum-length values.
TEST_F(ConfigLoadTest, RoundTripOnEveryBand) {
    struct Band {
        double fw, hw;
    };
    for (const Band b : {Band{2.10, 2.2}, Band{3.5, 2.5}, Band{4.21, 4.3}, Band{4.3, 4.3}, Band{5.05, 5.0}}) {
        SCOPED_TRACE(b.fw);
        SetUp();
        const bool gen4 = b.fw >= 4;
        const QByteArray cyr = gen4 ? cp1251::Encode(QStringLiteral("Врата Асансьор 12345")) : "Door-of-lift-no-1234";
        Unit().deviceName = QByteArray("Lift-").append(QByteArray(35, 'N'));  // 40 characters
        Unit().callDuration = 65535;
        Unit().callAttempts = 5;
        Unit().reportHours = 720;
        Unit().reportType = 2;
        Unit().dialingMode = 1;
        Unit().powerSupplyDelay = 180;
        Unit().acknowledge = 0;
        Unit().networkEnabled = 1;
        Unit().apn = QByteArray(41, 'a');
        Unit().user = QByteArray(21, 'u');
        Unit().password = QByteArray(21, 'p');
        Unit().networkType = 2;
        Unit().microphone = 5;
        Unit().speaker = 1;
        Unit().voiceAttach = 3;
        Unit().inputs[0] = {60, cyr, 1, 2};
        Unit().inputs[1] = {7, "Button", 1, 1};
        Unit().inputs[2] = {4, "In3", 1, 0};
        Unit().inputs[3] = {8, cyr.left(10), 0, 0};
        Unit().outputs[0] = {2, 255, cyr, 1, 3};
        Unit().outputs[1] = {3, 0, "Green", 1, 1};
        Unit().outputs[2] = {2, 20, "Siren3", 1, 0};
        Unit().en8128 = {30, 1, 10, 2};
        device.Numbers().At(2) = {"+441234567890123456", 1, 2, 0, 1, 0, 0, 0, 0};
        device.Numbers().At(5) = {"0035988", 3, 1, 1, 1, 1, 0, 0, 0};
        device.Numbers().At(300) = {"0035988", 2};
        ConnectTo(b.fw, b.hw);
        if (!gen4) {
            ASSERT_TRUE(S().ReadSetupBtnClick());
        }
        const ConfigDiff::Snapshot read = ConfigDiff::Take(*tool);
        const QString path = Path(QStringLiteral("roundtrip.txt"));
        ASSERT_EQ(Config().SaveAllToFile(path), ConfigFile::SaveResult::Saved);
        EXPECT_TRUE(prompts.warnings.isEmpty()) << prompts.warnings.join(';').toStdString();

        ASSERT_EQ(tool->GetMaintenance().FactorySettingsBtnClick(), Maintenance::Outcome::Done);
        ASSERT_EQ(tool->GetMaintenance().LastReread(), Maintenance::Reread::Done);
        ASSERT_NE(ConfigDiff::Compare(read, ConfigDiff::Take(*tool)), QStringList());

        ConfigFile::LoadOptions o;
        o.withName = true;
        const ConfigFile::LoadReport r = Config().LoadFile(path, o);
        ASSERT_TRUE(r.Ok()) << r.Lines().join('\n').toStdString();
        EXPECT_EQ(r.ignoredCount, 0) << r.Lines().join('\n').toStdString();
        QSet<int> expected{1, 2, 5};  // slot 1 too: the reset emptied it
        if (tool->Numbers().HasAdditionalSlots()) expected.insert(300);
        EXPECT_EQ(Config().LoadedDifferences().phoneSlots, expected);
        QString outcome;
        ASSERT_TRUE(Config().UploadLoaded(&outcome)) << outcome.toStdString();
        EXPECT_EQ(Unit().rejectedWrites, 0);

        session->CloseLink();
        ASSERT_TRUE(Connect());
        if (!gen4) {
            ASSERT_TRUE(S().ReadSetupBtnClick());
        }
        EXPECT_EQ(ConfigDiff::Compare(read, ConfigDiff::Take(*tool)), QStringList());
        EXPECT_EQ(Unit().deviceName, QByteArray("Lift-").append(QByteArray(35, 'N')));
        session->CloseLink();
    }
}

}  // namespace corvex::test
