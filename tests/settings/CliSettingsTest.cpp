// corvex-cli read / upload against corvex-sim over a pseudo-terminal.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ToolProcesses.h"

using namespace corvex::test;

namespace {

// Each test gets its own temporary directory, and the files written there last until the fixture
// is destroyed, so a path returned by Write is still valid for the RunCli call that follows.
class CliSettingsTest : public ::testing::Test {
protected:
    // A non-zero exit is recorded as a failure, but stdout is still parsed; output that is not a
    // JSON object then gives an empty object, so later checks fail instead of crashing.
    QJsonObject Read(const QString& port) {
        const CliResult r = RunCli({"--port", port, "read", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }
    // Writes the bytes exactly as given and does not check that they are JSON, which lets tests
    // create malformed files on purpose. WriteOnly truncates, so reusing a name replaces the
    // earlier file. A failed open is recorded, and the path is still returned.
    QString Write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QString Write(const QString& name, const QJsonObject& doc) {
        return Write(name, QJsonDocument(doc).toJson());
    }

    QTemporaryDir dir;
};

// Takes the object by value, so the caller's copy keeps the key; comparisons use it to leave out
// the "device" member.
QJsonObject Without(QJsonObject o, const char* key) {
    o.remove(QLatin1String(key));
    return o;
}

}  // namespace

// What read --json prints, edited and uploaded, is what the next read prints.
TEST_F(CliSettingsTest, ReadEditUploadReadBack) {
    // Firmware 4.21 on hardware 4.3 is the layout whose read shows four inputs, three outputs, a
    // numeric network type, en8128 and numbers; the 2.10 test below lacks most of these.
    SimProcess sim({"--fw", "4.21", "--hw", "4.3"});
    ASSERT_FALSE(sim.Path().isEmpty());
    const QJsonObject before = Read(sim.Path());
    ASSERT_TRUE(before["setup"].isObject());
    EXPECT_EQ(before["device"]["firmware"].toDouble(), 4.21);
    EXPECT_EQ(before["inputs"].toArray().size(), 4);
    EXPECT_EQ(before["outputs"].toArray().size(), 3);
    EXPECT_TRUE(before["setup"]["network"]["type"].isDouble());
    EXPECT_TRUE(before["en8128"].isObject());
    EXPECT_TRUE(before["numbers"].isArray());

    // QJsonObject and QJsonArray hand out copies, so each nested value is edited and then assigned
    // back from the inside out: network into setup, setup into doc, each input or output into its
    // array. Skipping one assignment would silently drop that edit from the uploaded file.
    QJsonObject doc = before;
    QJsonObject setup = doc["setup"].toObject();
    setup["callDuration"] = 25;
    setup["deviceName"] = QStringLiteral("Lift 12");
    setup["voiceAttach"] = 2;
    QJsonObject network = setup["network"].toObject();
    network["enabled"] = true;
    // The space in "pw 1" makes it easy to spot in the monitor output checked further down.
    network["password"] = QStringLiteral("pw 1");
    network["type"] = 1;
    setup["network"] = network;
    doc["setup"] = setup;
    QJsonArray inputs = doc["inputs"].toArray();
    QJsonObject in1 = inputs[0].toObject();
    in1["filter"] = 1200;
    in1["name"] = QStringLiteral("Door");
    inputs[0] = in1;
    doc["inputs"] = inputs;
    QJsonArray outputs = doc["outputs"].toArray();
    QJsonObject out2 = outputs[1].toObject();
    out2["mode"] = 2;
    out2["time"] = 30;
    outputs[1] = out2;
    doc["outputs"] = outputs;
    QJsonArray numbers = doc["numbers"].toArray();
    // Slot 2 is added; actionIn has four entries and smsOut three, the same counts as the inputs
    // and outputs read above.
    numbers.append(QJsonObject{{"slot", 2},
                               {"number", "+359888000111"},
                               {"incomingCall", 1},
                               {"actionIn", QJsonArray{1, 0, 0, 0}},
                               {"smsOut", QJsonArray{true, false, false}}});
    doc["numbers"] = numbers;

    const CliResult up = RunCli({"--port", sim.Path(), "upload", "--from", Write("unit.json", doc), "--yes"});
    ASSERT_EQ(up.exitCode, 0) << up.err.constData();
    const QJsonObject after = Read(sim.Path());
    // Everything apart from "device" must read back exactly, so a field that was lost, or one that
    // changed without being edited, fails this check; the read is printed on failure.
    EXPECT_EQ(Without(after, "device"), Without(doc, "device")) << QJsonDocument(after).toJson().constData();

    // Only the keys given change; the password stays out of the monitor.
    const CliResult partial =
        RunCli({"--port", sim.Path(), "--monitor", "upload", "--from",
                Write("partial.json", QByteArray(R"({"setup": {"callAttempts": 5}})"))});
    ASSERT_EQ(partial.exitCode, 0) << partial.err.constData();
    // With --monitor the traffic goes to stderr; the network password from the full upload must
    // not appear there, even though a partial upload is running.
    EXPECT_FALSE(partial.err.contains("pw 1"));
    EXPECT_TRUE(partial.err.contains("$$602,"));
    // The local setup object still holds every edit made before the full upload, so adding
    // callAttempts to it gives the whole expected state, not just the partial key.
    QJsonObject expected = doc;
    setup["callAttempts"] = 5;
    expected["setup"] = setup;
    EXPECT_EQ(Without(Read(sim.Path()), "device"), Without(expected, "device"));
}

TEST_F(CliSettingsTest, BadFilesEndWithAMessageAndSendNothing) {
    // Checked before the port is opened: the port does not even exist.
    const CliResult malformed =
        RunCli({"--port", "/dev/no-such-port", "upload", "--from", Write("bad.json", "{\"setup\": {")});
    // Exit code 2 means the file was refused. The message must name the JSON fault even though the
    // port path does not exist.
    EXPECT_EQ(malformed.exitCode, 2);
    EXPECT_TRUE(malformed.err.contains("not valid JSON")) << malformed.err.constData();
    // Without --from the result is also exit code 2, and the message names the missing option.
    const CliResult missing = RunCli({"--port", "/dev/no-such-port", "upload"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("--from"));

    SimProcess sim({"--fw", "4.21", "--hw", "4.3"});
    ASSERT_FALSE(sim.Path().isEmpty());
    const QJsonObject before = Read(sim.Path());
    // Each case pairs a file with text its error must contain. The first case mixes callDuration
    // 25, which the full upload above accepts, with a bad callAttempts, so the whole file is
    // refused and not applied in part.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"setup": {"callDuration": 25, "callAttempts": 9}})", "setup.callAttempts"},
        {R"({"setup": {"callDuration": "25"}})", "whole number"},
        {R"({"setup": {"network": {"apn": "a,b"}}})", "setup.network.apn"},
        {R"({"inputs": [{"filter": 5, "colour": 1}]})", "unknown key"},
        {R"({"outputs": [{"trigger": 2}], "outputTriggers": [3]})", "outputTriggers[0]"},
        {R"({"numbers": [{"slot": 501, "number": "1"}]})", "slot"},
    };
    // Every case writes to case.json, replacing the previous file.
    for (const auto& c : cases) {
        const CliResult r =
            RunCli({"--port", sim.Path(), "upload", "--from", Write("case.json", QByteArray(c.json))});
        EXPECT_EQ(r.exitCode, 2) << c.json;
        EXPECT_TRUE(r.err.contains(c.message)) << c.json << "\n" << r.err.constData();
        EXPECT_TRUE(r.err.contains("nothing was uploaded")) << c.json;
    }
    // After six refused uploads the unit reads back exactly as before, so not one of them wrote
    // anything.
    EXPECT_EQ(Read(sim.Path()), before);
}

// An earlier unit: what it lacks is left out of the read and ignored in an upload; the Latin
// question is answered by --yes / --no. (Such a unit takes no upload without a primary number.)
TEST_F(CliSettingsTest, EarlierFirmwareAndTheLatinQuestion) {
    SimProcess sim({"--fw", "2.10", "--hw", "2.2"});
    ASSERT_FALSE(sim.Path().isEmpty());
    const QJsonObject before = Read(sim.Path());
    const QJsonObject setup = before["setup"].toObject();
    // Keys the earlier unit lacks are left out of the read, not sent as null or zero.
    EXPECT_FALSE(setup.contains("network"));
    EXPECT_FALSE(setup.contains("sound"));
    EXPECT_FALSE(setup.contains("voiceAttach"));
    EXPECT_FALSE(setup["autoReport"].toObject().contains("type"));
    EXPECT_TRUE(setup.contains("acknowledgeSms"));
    EXPECT_FALSE(before.contains("en8128"));
    ASSERT_EQ(before["inputs"].toArray().size(), 2);
    EXPECT_TRUE(before["inputs"][0].toObject().contains("name"));
    EXPECT_FALSE(before["outputs"][0].toObject().contains("name"));

    // The file carries a key this unit lacks (network.apn) and Cyrillic texts, so one upload
    // exercises both the ignore notice and the Latin question.
    const QString file = Write("lift.json", QJsonDocument::fromJson(R"({
        "setup": {"deviceName": "Асансьор", "network": {"apn": "x"}},
        "inputs": [{"name": "Вход"}],
        "numbers": [{"slot": 1, "number": "+359888123456", "incomingCall": 1}]})")
                                                .object());
    const CliResult no = RunCli({"--port", sim.Path(), "upload", "--from", file, "--no"});
    // Answering no ends with exit code 3. The Latin form of the name, followed by a question mark,
    // and the ignored key both appear on stderr.
    EXPECT_EQ(no.exitCode, 3);  // declined
    EXPECT_TRUE(no.err.contains("Asansyor?")) << no.err.constData();
    EXPECT_TRUE(no.err.contains("ignored setup.network.apn")) << no.err.constData();
    const QJsonObject unchanged = Read(sim.Path());
    EXPECT_EQ(unchanged["setup"]["deviceName"], before["setup"]["deviceName"]);

    // Answering yes stores the texts in Latin form: "Асансьор" reads back as "Asansyor" and "Вход"
    // as "Vhod".
    const CliResult yes = RunCli({"--port", sim.Path(), "upload", "--from", file, "--yes"});
    ASSERT_EQ(yes.exitCode, 0) << yes.err.constData();
    const QJsonObject after = Read(sim.Path());
    EXPECT_EQ(after["setup"]["deviceName"].toString(), QStringLiteral("Asansyor"));
    EXPECT_EQ(after["inputs"][0]["name"].toString(), QStringLiteral("Vhod"));
}
