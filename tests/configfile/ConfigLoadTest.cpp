// Loading a configuration file strictly and honestly, complete files, and the round trip
// save -> factory reset -> load -> upload -> read on every firmware band.
#include "ConfigFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include "configfile/ConfigFile.h"
#include "i18n/Codec1251.h"
#include "maintenance/Maintenance.h"
#include "script/ScriptConsole.h"
#include "settings/SettingField.h"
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
        // Each phone-slot field just above its bound.
        {"incoming call 16", "$$143,1,+35988,16,0,0,0,0,0,0,0\r\n", false,
         "in.txt:1: phone slot 2 incoming call: 16 is outside 0..15", 0, 0},
        {"input action 4", "$$143,1,+35988,1,0,4,0,0,0,0,0\r\n", false,
         "in.txt:1: phone slot 2 input action: 4 is outside 0..3", 0, 0},
        {"output SMS 2", "$$143,1,+35988,1,0,0,2,0,0,0,0\r\n", false,
         "in.txt:1: phone slot 2 output SMS: 2 is outside 0..1", 0, 0},
        {"additional slot index 496", "$$155,1,+35988,1,496\r\n", false,
         "in.txt:1: phone slot index: 496 is outside 1..495", 0, 0},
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
    EXPECT_TRUE(said.contains("saved before report types existed; the report type stays as the unit has it"))
        << said.toStdString();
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

// What goes to the unit is what was checked: a blank after a comma or a sign is read as the
// number it spells, not sent as written for the unit to misread.
TEST_F(ConfigLoadTest, ValuesGoAsTheyWereChecked) {
    ConnectTo(4.21, 4.3);
    ConfigFile::LoadReport r = Load("$$612,1,2, 5\r\n$$381,1, 25\r\n$$375,1,+4\r\n");
    EXPECT_TRUE(r.Ok()) << r.Lines().join('\n').toStdString();
    EXPECT_EQ(r.applied, 3) << r.Lines().join('\n').toStdString();
    EXPECT_EQ(SetupTab().MicrophoneGainTrB->Value(), 2);
    EXPECT_EQ(SetupTab().SpeakerVolumeTrB->Value(), 5);
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 25);
    EXPECT_EQ(SetupTab().AttemptsForCallSE->Value(), 4);
    QString outcome;
    ASSERT_TRUE(Config().UploadLoaded(&outcome)) << outcome.toStdString();
    EXPECT_EQ(Unit().speaker, 5);
    EXPECT_EQ(Unit().callDuration, 25);

    r = Load("$$143,1,+35988, 2,0,0,0,0,0,0,0\r\n");
    EXPECT_TRUE(r.Ok()) << r.Lines().join('\n').toStdString();
    EXPECT_EQ(r.applied, 1) << r.Lines().join('\n').toStdString();
    const NumbersMT::Row& slot2 = tool->Numbers().Model().At(tool->Numbers().Model().RowOfSlot(2));
    EXPECT_EQ(slot2.number, QStringLiteral("+35988"));
    EXPECT_EQ(slot2.incomingCall, 2);
}

// A file cut off in its last line is refused with the true reason; a file whose lines end in a
// CR alone is read line by line.
TEST_F(ConfigLoadTest, CutOffAndCrOnlyFilesAreNamed) {
    ConnectTo(4.21, 4.3);
    const int duration = SetupTab().DurationOfConversationSE->Value();
    ConfigFile::LoadReport r = Load("$$381,1,25\r\n$$602,526,1,internet.ap");
    QString said = r.Lines().join('\n');
    EXPECT_FALSE(r.Ok()) << said.toStdString();
    EXPECT_TRUE(said.contains("in.txt:2: mobile network: the file ends inside this line (no line end after 2 of its"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("the file is cut off"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("firmware band")) << said.toStdString();
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), duration);
    r = Load("$$381,1,25\r\n$$143,1,+3598");
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Lines().join('\n').contains("in.txt:2: phone slot 2: the file ends inside this line"))
        << r.Lines().join('\n').toStdString();
    // Every saved file ends its last line with CR LF: a last line without it is cut, however
    // whole it looks ("$$381,1,2" may have been "...,25"); nothing of the file is applied.
    const struct {
        QByteArray text;
        const char* said;
    } cut[] = {
        {"$$375,1,4\r\n$$381,1,2", "in.txt:2: the file ends inside this line (it has no line end): the file is cut off"},
        {"$$375,1,4\r\n$$252,", "in.txt:2: the file ends inside this line"},
        {"$$375,1,4\r\n$", "in.txt:2: the file ends inside this line"},
        {"$$375,1,4\r\n$$381,1,25 // call", "in.txt:2: the file ends inside this line"},
    };
    for (const auto& c : cut) {
        const int attempts = SetupTab().AttemptsForCallSE->Value();
        r = Load(c.text);
        said = r.Lines().join('\n');
        EXPECT_FALSE(r.Ok()) << c.text.constData();
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_EQ(r.applied, 0);
        EXPECT_EQ(SetupTab().AttemptsForCallSE->Value(), attempts);
    }
    // A comment without a line end loses nothing.
    r = Load("$$381,1,25\r\n// end");
    EXPECT_TRUE(r.Ok()) << r.Lines().join('\n').toStdString();

    r = Load("$$381,1,26\r$$375,1,4\r$$612,1,2,5\r");
    said = r.Lines().join('\n');
    EXPECT_TRUE(r.Ok()) << said.toStdString();
    EXPECT_EQ(r.applied, 3) << said.toStdString();
    EXPECT_TRUE(said.contains("in.txt:1: a line ends in a CR alone")) << said.toStdString();
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 26);
    EXPECT_EQ(SetupTab().AttemptsForCallSE->Value(), 4);
    // Line numbers count CR-only ends as line ends.
    r = Load("$$381,1,26\r$$375,1,9\r");
    EXPECT_TRUE(r.Lines().join('\n').contains("in.txt:2: call attempts")) << r.Lines().join('\n').toStdString();
}

// A second line for the same group or slot: the same values once more are ignored and said,
// other values are a bad file (which one is meant?) and nothing is applied.
TEST_F(ConfigLoadTest, DuplicateLinesAreNamed) {
    ConnectTo(4.21, 4.3);
    const int duration = SetupTab().DurationOfConversationSE->Value();
    ConfigFile::LoadReport r = Load("$$381,1,10\r\n$$375,1,3\r\n$$381,2,20\r\n");
    QString said = r.Lines().join('\n');
    EXPECT_FALSE(r.Ok()) << said.toStdString();
    EXPECT_TRUE(said.contains("in.txt:3: call duration is on line 1 already, with other values")) << said.toStdString();
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), duration);

    r = Load("$$381,1,10\r\n$$381,2, 10\r\n");
    said = r.Lines().join('\n');
    EXPECT_TRUE(r.Ok()) << said.toStdString();
    EXPECT_TRUE(said.contains("in.txt:2: ignored: call duration is on line 1 already, with the same values"))
        << said.toStdString();
    EXPECT_EQ(r.applied, 1);
    EXPECT_EQ(r.ignoredCount, 1);

    r = Load("$$143,1,+35988,1,0,0,0,0,0,0,0\r\n$$143,1,+35989,1,0,0,0,0,0,0,0\r\n");
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Lines().join('\n').contains("in.txt:2: phone slot 2 is on line 1 already, with other values"))
        << r.Lines().join('\n').toStdString();
    r = Load("$$155,1,+35988,1,1\r\n$$155,1,,0,1\r\n");
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Lines().join('\n').contains("in.txt:2: phone slot 6 is on line 1 already"))
        << r.Lines().join('\n').toStdString();
}

// A value too long to print is named by its start and length.
TEST_F(ConfigLoadTest, ARejectedLongValueIsNotPrintedWhole) {
    ConnectTo(4.21, 4.3);
    const ConfigFile::LoadReport r =
        Load("$$233,1,5," + QByteArray(1000000, 'A') + ",0,0\r\n$$381,1,x" + QByteArray(40000, '9') + "\r\n");
    EXPECT_FALSE(r.Ok());
    ASSERT_EQ(r.errors.size(), 2) << r.refusal.left(300).toStdString();
    EXPECT_TRUE(r.errors[0].contains("(1000000 characters)")) << r.errors[0].left(300).toStdString();
    EXPECT_TRUE(r.errors[1].contains("(40001 characters)")) << r.errors[1].left(300).toStdString();
    for (const QString& e : r.errors) EXPECT_LT(e.size(), 200) << e.left(300).toStdString();
}

// Files of another band: a period without a type from before report types, and a number in a
// slot this unit does not have, each said in its own words.
TEST_F(ConfigLoadTest, OldAndNewBandFilesSayWhatBecomesOfTheirValues) {
    for (const int hours : {0, 24}) {
        SCOPED_TRACE(hours);
        SetUp();
        Unit().reportHours = hours;
        ConnectTo(2.10, 2.2);
        ASSERT_TRUE(S().ReadSetupBtnClick());
        const QString old = Path(QStringLiteral("old.txt"));
        ASSERT_EQ(Config().SaveAllToFile(old), ConfigFile::SaveResult::Saved);
        session->CloseLink();
        for (const int typeBefore : {0, 1, 2}) {
            SCOPED_TRACE(typeBefore);
            SetUp();
            Unit().reportType = typeBefore;
            Unit().reportHours = typeBefore == 0 ? 0 : 12;
            ConnectTo(4.21, 4.3);
            ConfigFile::LoadOptions o;
            o.fileName = QStringLiteral("old.txt");
            const ConfigFile::LoadReport r = Config().LoadFile(old, o);
            ASSERT_TRUE(r.Ok()) << r.Lines().join('\n').toStdString();
            EXPECT_EQ(SetupTab().AutomaticReportSE->Value(), hours);
            // Off with 0 hours, or a report every N hours: never a report every 0 hours.
            const int expected = hours == 0 ? 0 : typeBefore == 0 ? 1 : typeBefore;
            EXPECT_EQ(SetupTab().ReportTypeGB->Value(), expected) << r.Lines().join('\n').toStdString();
            session->CloseLink();
        }
    }

    SetUp();
    device.Numbers().At(6) = {"+35970000006", 1};
    device.Numbers().At(300) = {"+35970000300", 2};
    ConnectTo(4.21, 4.3);
    const QString full = Path(QStringLiteral("new.txt"));
    ASSERT_EQ(Config().SaveAllToFile(full), ConfigFile::SaveResult::Saved);
    session->CloseLink();
    SetUp();
    ConnectTo(2.10, 2.2);
    ConfigFile::LoadOptions o;
    o.fileName = QStringLiteral("new.txt");
    const ConfigFile::LoadReport r = Config().LoadFile(full, o);
    const QString said = r.Lines().join('\n');
    EXPECT_TRUE(said.contains("phone slot 6 holds the number +35970000006, but this unit has phone slots 1-5 only"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("phone slot 300 holds the number +35970000300")) << said.toStdString();
    EXPECT_TRUE(said.contains("ignored: phone slots 7-299, 301-500 of the file are empty and not on this unit"))
        << said.toStdString();
    EXPECT_EQ(r.ignored.filter(QStringLiteral("phone slot")).size(), 2) << said.toStdString();
}

// Every way a text reaches the unit takes the same check: code page 1251, and the length of the
// text as it is sent (a name in Latin letters after transliteration). Nothing is sent when it fails.
TEST_F(ConfigLoadTest, EveryWayATextTakesHasOneCheck) {
    struct Case {
        const char* name;
        double fw, hw;
        QString text;
        const char* line;   // the configuration line, %1 the text
        const char* json;   // the JSON path
        QString said;
    };
    const QString cyrillic39 = QString(39, QChar(0x0416));  // "Ж": "ZH" in Latin letters
    const Case cases[] = {
        {"a letter code page 1251 lacks", 4.21, 4.3, QStringLiteral("Durys \u0105"), "$$233,1,5,%1,0,0", "inputs[0].name",
         QStringLiteral("code page 1251")},
        {"a device name longer in Latin letters", 4.21, 4.3, cyrillic39, "$$102,1,%1", "setup.deviceName",
         QStringLiteral("78 characters, longer than 40")},
        {"an input name longer in Latin letters", 2.10, 2.2, QString(20, QChar(0x0429)), "$$263,1,%1", "inputs[0].name",
         QStringLiteral("60 characters, longer than 20")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ConnectTo(c.fw, c.hw);
        const QString nameBefore = SetupTab().DeviceNameEdit->TextValue();
        const QString inputBefore = InOutTab().In1TxtEdit->TextValue();
        // The configuration file, the name included.
        const ConfigFile::LoadReport r =
            Load(QString::fromLatin1(c.line).arg(c.text).toUtf8() + "\r\n", true);
        EXPECT_FALSE(r.Ok()) << r.Lines().join('\n').toStdString();
        EXPECT_TRUE(r.errors.join('\n').contains(c.said)) << r.Lines().join('\n').toStdString();
        // The JSON upload.
        const QStringList path = QString::fromLatin1(c.json).split('.');
        const QJsonObject doc = path[0] == QLatin1String("setup")
                                    ? QJsonObject{{"setup", QJsonObject{{path[1], c.text}}}}
                                    : QJsonObject{{"inputs", QJsonArray{QJsonObject{{"name", c.text}}}}};
        QString error;
        QStringList ignored;
        EXPECT_FALSE(SettingsJson::FromJson(*tool, doc, &error, &ignored));
        EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
        // The window.
        SettingField* field = path[0] == QLatin1String("setup") ? SetupTab().DeviceNameEdit : InOutTab().In1TxtEdit;
        EXPECT_FALSE(field->SetUserText(c.text));
        EXPECT_EQ(SetupTab().DeviceNameEdit->TextValue(), nameBefore);
        EXPECT_EQ(InOutTab().In1TxtEdit->TextValue(), inputBefore);
        // A script sends its lines as written: one the code page cannot carry is not sent.
        const ScriptConsole::Result sent = tool->Script().SendLines({QStringLiteral("$$381,1,25"), QString::fromLatin1(c.line).arg(c.text)});
        EXPECT_EQ(sent.ok, cp1251::CanEncode(c.text));
        if (!sent.ok) {
            EXPECT_TRUE(sent.refusal.contains("line 2 has characters code page 1251 cannot carry"))
                << sent.refusal.toStdString();
        }
        EXPECT_EQ(Sent().contains(381), cp1251::CanEncode(c.text));
    }

    // Without a unit (upload --check) a text no unit can take is refused too.
    session->CloseLink();
    QString error;
    QStringList ignored;
    EXPECT_FALSE(SettingsJson::FromJson(
        *tool, QJsonObject{{"inputs", QJsonArray{QJsonObject{{"name", QStringLiteral("Durys \u0105")}}}}}, &error, &ignored));
    EXPECT_TRUE(error.contains("code page 1251")) << error.toStdString();

    // What fits in Latin letters is shown as it will be sent.
    SetUp();
    ConnectTo(4.21, 4.3);
    const ConfigDiff::Snapshot before = ConfigDiff::Take(*tool);
    ASSERT_TRUE(Load("$$102,1," + QStringLiteral("Врата").toUtf8() + "\r\n", true).Ok());
    const QStringList diff = ConfigDiff::Compare(before, ConfigDiff::Take(*tool));
    EXPECT_TRUE(diff.filter(QStringLiteral("setup.deviceName")).value(0).endsWith(
        QStringLiteral("\"Врата\" (sent as \"Vrata\")")))
        << diff.join('\n').toStdString();
}

}  // namespace corvex::test
