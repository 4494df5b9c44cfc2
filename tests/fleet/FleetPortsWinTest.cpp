// Port names as Windows knows them: any case, the \\.\ prefix, device names that are no files.
#include <gtest/gtest.h>

#include "cli/FleetPorts.h"

namespace corvex::fleet {
namespace {

TEST(FleetPortsWinTest, ReservedDeviceNamesBecomeFileNames) {
    const struct {
        const char* pattern;
        const char* serial;
        const char* port;
        const char* expected;
    } cases[] = {
        {"{port}.txt", "X", "COM3", "COM3_.txt"},
        {"{port}.txt", "X", "com12", "com12.txt"},  // only COM1 to COM9 are devices
        {"{port}.txt", "X", "\\\\.\\COM7", "COM7_.txt"},
        {"{port}-{serial}.txt", "X", "\\\\.\\COM12", "COM12-X.txt"},
        {"b/{serial}.txt", "NUL", "COM1", "b/NU%4C.txt"},
        {"b/{serial}.txt", "NUL_", "COM1", "b/NUL_.txt"},  // a serial number of its own
        {"b/{serial}.txt", "con.log", "COM1", "b/co%6E.log.txt"},
        {"b/{serial}.txt", "LPT1", "COM1", "b/LPT%31.txt"},
        {"b/{serial}.txt", "CONSOLE", "COM1", "b/CONSOLE.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.serial),
                                QString::fromUtf8(c.port), 1),
                  QString::fromUtf8(c.expected))
            << c.pattern << " " << c.serial << " " << c.port;
}

TEST(FleetPortsWinTest, OnePortNamedInAnyCaseRunsOnce) {
    const QList<Conflict> c =
        FindConflicts({QStringLiteral("COM3"), QStringLiteral("com3"), QStringLiteral("\\\\.\\Com3"),
                       QStringLiteral("COM4"), QStringLiteral("usb:A1"), QStringLiteral("USB:a1")});
    ASSERT_EQ(c.size(), 6);
    EXPECT_FALSE(c[0].text.contains(QStringLiteral("entry")));
    EXPECT_TRUE(c[1].text.contains(QStringLiteral("entry 1"))) << c[1].text.toStdString();
    EXPECT_TRUE(c[2].text.contains(QStringLiteral("entry 1"))) << c[2].text.toStdString();
    EXPECT_EQ(c[2].exitCode, 2);
    EXPECT_FALSE(c[3].text.contains(QStringLiteral("entry")));
}

TEST(FleetPortsWinTest, BareGlobMatchesTheSystemsPortsOnly) {
    QStringList ports;
    QString error;
    // No COM port of this name exists: the glob names nothing, which is said.
    EXPECT_FALSE(ExpandPorts({QStringLiteral("NOSUCHPORT*")}, {}, &ports, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no port matches"))) << error.toStdString();
}

}  // namespace
}  // namespace corvex::fleet
