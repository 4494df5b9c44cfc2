/*
 * Tests the helpers that turn a port argument into a list of units and give each unit its own
 * file. IsPortList decides whether an argument names several units; ReadPortsFile and ExpandPorts
 * turn plain entries, globs, a ports file and usb:all into one ordered port list; FindConflicts
 * marks entries that reach one device twice. ExpandPattern and FileClaims keep one unit's output
 * file from landing on another's. Empty files in a temporary folder are what the globs match and
 * the links point to.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "cli/FleetPorts.h"

namespace corvex::fleet {
namespace {

// ASSERT_TRUE in a void helper only returns from Touch, so the calling test goes on even if the
// file could not be made.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FleetPortsTest, WhatCountsAsAList) {
    const struct {
        const char* port;
        bool list;
    } cases[] = {
        {"/dev/ttyUSB0", false},      {"usb", false},           {"demo", false},
        {"usb:A1B2", false},          {"/dev/ttyUSB0,/dev/ttyUSB1", true}, {"/dev/ttyUSB*", true},
        {"/dev/ttyS[01]", true},      {"USB:ALL", true},        {" usb:all", true},
    };
    // A comma, a glob character ('*' or '['), or usb:all in any case and after leading spaces
    // makes a list; a single path, "demo" or one usb:serial does not.
    for (const auto& c : cases) EXPECT_EQ(IsPortList(QString::fromUtf8(c.port)), c.list) << c.port;
}

TEST(FleetPortsTest, PatternsGiveEachUnitItsOwnSafeName) {
    const struct {
        const char* pattern;
        const char* serial;
        const char* port;
        int n;
        const char* expected;
    } cases[] = {
        {"backup/{serial}.txt", "CVX0012345", "/dev/ttyUSB0", 1, "backup/CVX0012345.txt"},
        {"{port}-{n}.txt", "X", "/dev/ttyUSB0", 3, "ttyUSB0-3.txt"},
        {"{port}.txt", "X", "/dev/serial/by-id/usb-FTDI_A1", 1, "serial_by-id_usb-FTDI_A1.txt"},
        {"{port}.txt", "X", "usb:A1B2", 2, "usb_A1B2.txt"},
        // What a unit says cannot climb out of the folder.
        {"b/{serial}.txt", "../../etc/x", "p", 1, "b/%2E.%2F..%2Fetc%2Fx.txt"},
        // Serial numbers that differ give names that differ.
        {"{serial}.txt", "LIFT/7", "p", 1, "LIFT%2F7.txt"},
        {"{serial}.txt", "LIFT_7", "p", 2, "LIFT_7.txt"},
        {"{serial}.txt", "LIFT%2F7", "p", 3, "LIFT%252F7.txt"},
        {"{serial}.txt", ".", "p", 4, "%2E.txt"},
        {"{serial}.txt", " ", "p", 5, "%20.txt"},
        {"{serial}.txt", "Ж", "p", 6, "%D0%96.txt"},
        {"same.txt", "S", "p", 4, "same.txt"},
    };
    // {port} drops a leading /dev/ and turns '/' and ':' into '_'. {serial} is percent-encoded:
    // '%' itself becomes %25, so "LIFT%2F7" gives "LIFT%252F7" and cannot meet the name from
    // "LIFT/7". A leading '.', a space and non-ASCII bytes are encoded too, so a serial can never
    // name a parent folder.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.serial), QString::fromUtf8(c.port), c.n),
                  QString::fromUtf8(c.expected))
            << c.pattern;
    // Placeholders are matched by exact case: {n} counts, {N} does not.
    EXPECT_TRUE(HasPlaceholder(QStringLiteral("a/{n}")));
    EXPECT_FALSE(HasPlaceholder(QStringLiteral("a/{N}.txt")));
}

// A file is one unit's: names that Windows and macOS take for one file (letters that differ
// only in case, another spelling of the same folder) are claimed once.
TEST(FleetPortsTest, AFileNameIsClaimedOnceWhateverItsCase) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("LIFT7a.txt"));
    const struct {
        QString second;
        bool sameFile;
    } cases[] = {
        {dir.filePath(QStringLiteral("LIFT7A.txt")), true},
        {dir.filePath(QStringLiteral("lift7a.TXT")), true},
        {dir.path() + QStringLiteral("/./sub/../LIFT7a.txt"), true},
        {dir.filePath(QStringLiteral("LIFT7b.txt")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        // A fresh FileClaims for each case, so a claim from one case cannot decide the next.
        FileClaims claims;
        // A free name, or one coming back to the unit that claimed it, gives n 0; a taken name
        // gives the first claimant's number in n and its label in who.
        EXPECT_EQ(claims.Take(a, 1, QStringLiteral("unit 1")).n, 0);
        const FileClaims::Claim other = claims.Take(c.second, 2, QStringLiteral("unit 2"));
        EXPECT_EQ(other.n, c.sameFile ? 1 : 0);
        EXPECT_EQ(other.who, c.sameFile ? QStringLiteral("unit 1") : QString());
        // The unit that has a file may come to it again.
        EXPECT_EQ(claims.Take(a, 1, QStringLiteral("unit 1")).n, 0);
    }
}

TEST(FleetPortsTest, ListsGlobsFilesAndUsbExpandInOrder) {
    QTemporaryDir dir;
    for (const char* name : {"ttyB", "ttyA", "ttyC", "other"}) Touch(dir.filePath(QString::fromUtf8(name)));
    const QString ports = dir.filePath(QStringLiteral("ports.txt"));
    {
        QFile f(ports);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# the building's units\n/dev/ttyUSB7\n\n  /dev/ttyUSB8  \n");
    }
    QStringList entries{dir.filePath(QStringLiteral("tty*")), QStringLiteral("usb:all"), QStringLiteral(" /dev/x ")};
    QString error;
    // The file's entries are appended after those already in the list; '#' lines and blank lines
    // are dropped and spaces trimmed.
    ASSERT_TRUE(ReadPortsFile(ports, &entries, &error)) << error.toStdString();
    QStringList out;
    // Expected order: glob matches sorted by name ("other" does not match tty*), usb:all replaced
    // by the lister's result, the trimmed entry, then the file's entries.
    ASSERT_TRUE(ExpandPorts(entries, [] { return QStringList{QStringLiteral("usb:S1"), QStringLiteral("usb:S2")}; },
                            &out, &error));
    EXPECT_EQ(out, (QStringList{dir.filePath(QStringLiteral("ttyA")), dir.filePath(QStringLiteral("ttyB")),
                                dir.filePath(QStringLiteral("ttyC")), QStringLiteral("usb:S1"), QStringLiteral("usb:S2"),
                                QStringLiteral("/dev/x"), QStringLiteral("/dev/ttyUSB7"), QStringLiteral("/dev/ttyUSB8")}));

    // What names nothing is an error, not an empty run.
    const struct {
        QStringList entries;
        const char* says;
    } bad[] = {
        {{dir.filePath(QStringLiteral("none*"))}, "no port matches"},
        {{QStringLiteral("usb:all")}, "no unit on USB"},
        {{QStringLiteral(" "), QString()}, "empty"},
        {{dir.path() + QStringLiteral("/*/ttyA")}, "only the last part"},
    };
    for (const auto& b : bad) {
        QStringList none;
        error.clear();
        // The lister finds nothing, so usb:all fails; each error names its own cause.
        EXPECT_FALSE(ExpandPorts(b.entries, [] { return QStringList(); }, &none, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(b.says))) << error.toStdString();
    }
    EXPECT_FALSE(ReadPortsFile(dir.filePath(QStringLiteral("missing.txt")), &entries, &error));
}

TEST(FleetPortsTest, OneDeviceNamedTwiceRunsOnce) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("ttyA"));
    Touch(real);
    ASSERT_TRUE(QFile::link(real, dir.filePath(QStringLiteral("by-id"))));
    // The symlink and the "./ttyA" spelling reach the same file as entry 1, and the second usb:S1
    // repeats entry 2; "demo" twice is no conflict.
    const QList<Conflict> c = FindConflicts({real, QStringLiteral("usb:S1"), dir.filePath(QStringLiteral("by-id")),
                                             QStringLiteral("usb:S1"), QStringLiteral("demo"), QStringLiteral("demo"),
                                             dir.filePath(QStringLiteral("./ttyA"))});
    // One result per entry, in input order; the first naming of a device has empty text.
    ASSERT_EQ(c.size(), 7);
    EXPECT_TRUE(c[0].text.isEmpty());
    EXPECT_TRUE(c[1].text.isEmpty());
    EXPECT_TRUE(c[2].text.contains(QStringLiteral("entry 1"))) << c[2].text.toStdString();
    EXPECT_TRUE(c[3].text.contains(QStringLiteral("entry 2")));
    EXPECT_TRUE(c[4].text.isEmpty());
    EXPECT_TRUE(c[5].text.isEmpty());
    EXPECT_TRUE(c[6].text.contains(QStringLiteral("entry 1")));
    EXPECT_EQ(c[2].exitCode, 2);
}

}  // namespace
}  // namespace corvex::fleet
