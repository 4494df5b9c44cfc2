/*
 * Runs the command-line tool as a separate process against a simulated unit (SimProcess) and
 * checks its exit codes, its output and the files it writes. Each test starts a simulator, passes
 * its path with --port to RunCli, and reads the CliResult's exit code, standard output and error
 * stream. Files live in a QTemporaryDir, where Read, Write and Line let a test inspect or edit
 * saved configuration text line by line. The exit codes seen here are 0 for success or no
 * difference, 1 for a failed save or a diff that finds differences, 2 for a refused or missing
 * file, and 3 for a declined factory reset.
 */
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ToolProcesses.h"

namespace corvex::test {

namespace {
// A file that cannot be opened reads as an empty array, not as a test failure.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// A failed open fails the test, but as a fatal assertion in a void helper it returns only from
// Write.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// The line is trimmed, so its CR LF is dropped and a check such as endsWith(",25") sees the last
// value; no matching line gives an empty array.
QByteArray Line(const QByteArray& text, const QByteArray& start) {
    for (const QByteArray& l : text.split('\n'))
        if (l.startsWith(start)) return l.trimmed();
    return {};
}
}  // namespace

// save-config, edit, load-config --upload, diff, save-config again, against corvex-sim over a
// pseudo-terminal.
TEST(ConfigCliTest, SaveEditUploadAndCompare) {
    SimProcess sim;
    ASSERT_FALSE(sim.Path().isEmpty());
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("unit.txt"));
    const QStringList port{QStringLiteral("--port"), sim.Path()};

    CliResult r = RunCli(port + QStringList{QStringLiteral("save-config"), saved});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray text = Read(saved);
    // Every newline has a CR before it, so each line ends in CR LF.
    EXPECT_EQ(text.count("\r\n"), text.count('\n'));
    // One additional phone-slot line for each slot from 6 to 500.
    EXPECT_EQ(text.count("$$155,"), 495);
    const QByteArray duration = Line(text, "$$381,");
    ASSERT_FALSE(duration.isEmpty());

    // Unchanged: nothing differs.
    r = RunCli(port + QStringList{QStringLiteral("diff"), saved});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    const QByteArray edited = dir.filePath(QStringLiteral("edited.txt")).toUtf8();
    // Keeps everything up to the last comma and puts 25 as the value: "$$381,7,3" becomes
    // "$$381,7,25", which the diff below reports as 3 -> 25.
    text.replace(duration, duration.left(duration.lastIndexOf(',') + 1) + "25");
    // Keeps the six characters "$$143," and writes a whole slot line after them, with identifier 9
    // and the number +441234567 for slot 2.
    text.replace(Line(text, "$$143,"), Line(text, "$$143,").left(6) + "9,+441234567,1,1,1,0,0,0,0,0");
    Write(QString::fromUtf8(edited), text);

    r = RunCli(port + QStringList{QStringLiteral("diff"), QString::fromUtf8(edited)});
    // Differences make diff exit with 1 and print one line per changed value.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("setup.callDuration: 3 -> 25\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("numbers[2].number: \"\" -> \"+441234567\"\n")) << r.out.toStdString();

    r = RunCli(port + QStringList{QStringLiteral("load-config"), QString::fromUtf8(edited), QStringLiteral("--upload"),
                                  QStringLiteral("--yes")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // load-config --upload prints the differences it writes; --yes answers its confirmation.
    EXPECT_TRUE(r.out.contains("setup.callDuration: 3 -> 25"));

    r = RunCli(port + QStringList{QStringLiteral("diff"), QString::fromUtf8(edited)});
    // The unit now holds the edited values, so the same file no longer differs.
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();

    const QString again = dir.filePath(QStringLiteral("again.txt"));
    r = RunCli(port + QStringList{QStringLiteral("save-config"), again});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Line(Read(again), "$$381,").endsWith(",25"));
    EXPECT_TRUE(Line(Read(again), "$$143,").contains(",+441234567,1,1,1,"));
}

TEST(ConfigCliTest, FailuresKeepTheOldFileAndSayWhy) {
    // With this simulator option save-config cannot finish: it exits 1 and the file written
    // beforehand keeps its bytes.
    SimProcess sim({QStringLiteral("--silent"), QStringLiteral("16")});
    ASSERT_FALSE(sim.Path().isEmpty());
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("unit.txt"));
    Write(saved, "kept\r\n");
    CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("save-config"), saved});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("was not written"));
    EXPECT_EQ(Read(saved), "kept\r\n");
    r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("diff"), dir.filePath(QStringLiteral("none.txt"))});
    // A file that does not exist exits with 2, like a refused file.
    EXPECT_EQ(r.exitCode, 2);
}

TEST(ConfigCliTest, FactoryResetScriptAndRestart) {
    SimProcess sim;
    ASSERT_FALSE(sim.Path().isEmpty());
    QTemporaryDir dir;
    const QStringList port{QStringLiteral("--port"), sim.Path()};
    CliResult r = RunCli(port + QStringList{QStringLiteral("factory-reset"), QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("factory reset done; the unit was read again")) << r.out.toStdString();
    r = RunCli(port + QStringList{QStringLiteral("factory-reset"), QStringLiteral("--no")});
    EXPECT_EQ(r.exitCode, 3);

    const QString script = dir.filePath(QStringLiteral("s.txt"));
    // A comment line and two frames; the output echoes each sent line after "> " with ",*"
    // appended, in the file's order, and the unit's answers after "< ".
    Write(script, "// duration\r\n$$381,1,20\r\n$$380,2\r\n");
    r = RunCli(port + QStringList{QStringLiteral("script"), script});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("> $$381,1,20,*")) << r.out.toStdString();
    EXPECT_LT(r.out.indexOf("> $$381,1,20,*"), r.out.indexOf("> $$380,2,*"));
    EXPECT_TRUE(r.out.contains("< $$379,")) << r.out.toStdString();  // the unit's answer to the read

    r = RunCli(port + QStringList{QStringLiteral("restart"), QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// Wrong files: each with its message and exit code, and the unit untouched.
TEST(ConfigCliTest, WrongFilesSayWhyAndExit2) {
    SimProcess sim;
    ASSERT_FALSE(sim.Path().isEmpty());
    QTemporaryDir dir;
    const QStringList port{QStringLiteral("--port"), sim.Path()};
    struct Case {
        const char* name;
        QByteArray text;
        const char* command;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {"range.txt", "$$381,1,25\r\n$$375,1,99\r\n", "load-config", 2, "range.txt:2: call attempts"},
        {"unit.json", "{\"setup\":{\"callDuration\":25}}", "load-config", 2, "use upload --from"},
        {"hostname", "corvex-bench\n", "diff", 2, "hostname:1: ignored: not a frame"},
        {"empty.txt", "", "diff", 2, "holds no configuration line"},
        {"cut.txt", "$$375,1,4\r\n$$381,1,2", "load-config", 2, "cut.txt:2: the file ends inside this line"},
        {"binary.bin", QByteArray("\x7F" "ELF\0\0\0\x01", 8), "diff", 2, "not a text file"},
        {"name.txt", "$$0102,1,Renamed\r\n$$5,1\r\n$$381,1,3\r\n", "diff", 0,
         "device name in the file: Renamed (not applied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        Write(path, c.text);
        // The arguments are cut to fit the command: diff keeps --port, the port path, the command
        // and the file (4 items), while load-config also keeps --upload --yes (6).
        const CliResult r = RunCli(port + QStringList{QLatin1String(c.command), path, QStringLiteral("--upload"),
                                                      QStringLiteral("--yes")}
                                              .mid(0, QLatin1String(c.command) == QLatin1String("diff") ? 4 : 6));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << r.err.toStdString();
        // Each run ends with either the applied and ignored summary or a note that the file could
        // not be read.
        EXPECT_TRUE(r.err.contains(" applied, ") || r.err.contains("could not be read")) << r.err.toStdString();
    }
    // Nothing of the refused files reached the unit.
    const QString saved = dir.filePath(QStringLiteral("after.txt"));
    const CliResult r = RunCli(port + QStringList{QStringLiteral("save-config"), saved});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The simulator's own call duration of 3 and 2 call attempts are still there, although
    // range.txt and cut.txt carried other values for both.
    EXPECT_TRUE(Line(Read(saved), "$$381,").endsWith(",3"));
    EXPECT_TRUE(Line(Read(saved), "$$375,").endsWith(",2"));
}

// A unit that answers the call group neither in its dump nor on its own: save-config fails and
// names it, the earlier file stays; --allow-missing writes a file that says so, which
// load-config refuses unless told. A group only the dump lacks is read on its own.
TEST(ConfigCliTest, ABackupHoldsWhatTheUnitHolds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.txt"));
    {
        // The dump leaves out 380 and 232; those groups are asked for on their own, so the saved
        // file still has its $$381 and $$233 lines.
        SimProcess sim({QStringLiteral("--dump-without"), QStringLiteral("380"), QStringLiteral("--dump-without"),
                        QStringLiteral("232")});
        ASSERT_FALSE(sim.Path().isEmpty());
        const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("save-config"), path});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(Line(Read(path), "$$381,").endsWith(",3")) << Read(path).right(300).toStdString();
        EXPECT_FALSE(Line(Read(path), "$$233,").isEmpty());
    }
    // Now 380 is missing from the dump and never answered, so call duration cannot be read at all.
    SimProcess sim({QStringLiteral("--dump-without"), QStringLiteral("380"), QStringLiteral("--silent"),
                    QStringLiteral("380")});
    ASSERT_FALSE(sim.Path().isEmpty());
    const QStringList port{QStringLiteral("--port"), sim.Path()};
    Write(path, "kept\r\n");
    CliResult r = RunCli(port + QStringList{QStringLiteral("save-config"), path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The unit did not answer for call duration")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(Read(path), "kept\r\n");

    r = RunCli(port + QStringList{QStringLiteral("save-config"), path, QStringLiteral("--allow-missing")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("without call duration")) << r.out.toStdString();
    // With --allow-missing the unread group is named in a comment line in place of its own line.
    EXPECT_TRUE(Read(path).contains("\r\n// not read from the unit: call duration (381)\r\n"));
    EXPECT_TRUE(Line(Read(path), "$$381,").isEmpty());

    r = RunCli(port + QStringList{QStringLiteral("load-config"), path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("unit.txt:2: the file is not a complete backup")) << r.err.toStdString();
    r = RunCli(port + QStringList{QStringLiteral("load-config"), path, QStringLiteral("--allow-missing")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// The unit's name as it holds it, in code page 1251, with no upload question; {serial} names the
// file with one port as with many.
TEST(ConfigCliTest, ACyrillicNameIsKeptAndPatternsAreFilledForOnePort) {
    SimProcess sim({QStringLiteral("--device-name"), QStringLiteral("Асансьор 3")});
    ASSERT_FALSE(sim.Path().isEmpty());
    QTemporaryDir dir;
    const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("save-config"),
                                dir.filePath(QStringLiteral("{serial}-{n}.txt"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString path = dir.filePath(QStringLiteral("CVX0012345-1.txt"));
    EXPECT_TRUE(r.out.contains(path.toUtf8())) << r.out.toStdString();
    // The third field of the name line holds the name's bytes in code page 1251, as the unit holds
    // them.
    EXPECT_EQ(Line(Read(path), "$$102,").split(',').value(2), QByteArray("\xC0\xF1\xE0\xED\xF1\xFC\xEE\xF0 3"));
    EXPECT_FALSE(r.err.contains("Latin")) << r.err.toStdString();
    // The pattern itself is not used as a file name.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("{serial}-{n}.txt"))));
}

}  // namespace corvex::test
