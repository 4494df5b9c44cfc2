// Several units on one USB bus: listing, opening one by serial number, staying with the unit
// that was opened across a restart; units that number their reports or show a first interface
// without an output report; reports queued before a hang-up.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "link/HIDComm.h"
#include "link/MemoryHidDevice.h"
#include "link/TransportFactory.h"
#include "sim/SimUsbLink.h"
#include "usb/TakeMessages.h"

namespace corvex::test {
namespace {

std::shared_ptr<MemoryHidUnit> AddUnit(MemoryHidBus& bus, const QString& serial, const QString& path = {},
                                       QByteArray descriptor = sim::SimUsbLink::ReportDescriptor(64, 64)) {
    auto unit = std::make_shared<MemoryHidUnit>(std::move(descriptor), HidMatch::kCorvexVendorId,
                                                HidMatch::kCorvexProductId, serial);
    if (!path.isEmpty()) unit->SetPhysicalPath(path);
    bus.Attach(unit);
    return unit;
}

QByteArray Report(const QByteArray& text, int size = 64) { return text + QByteArray(size - text.size(), '\0'); }

class UsbUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetHidBackend([bus = bus] { return std::make_unique<MemoryHidDevice>(bus); });
    }
    void TearDown() override { SetHidBackend({}); }
    HIDComm* Comm(const std::unique_ptr<Transport>& t) { return static_cast<HIDComm*>(t.get()); }

    std::shared_ptr<MemoryHidBus> bus = std::make_shared<MemoryHidBus>();
};

TEST_F(UsbUnitsTest, ListsEachUnitOnceWithSerialAndPath) {
    AddUnit(*bus, QStringLiteral("CVX0000001"), QStringLiteral("1-1"));
    AddUnit(*bus, QStringLiteral("CVX0000002"), QStringLiteral("1-2"));
    // A second interface of the second unit is not a third unit.
    AddUnit(*bus, QStringLiteral("CVX0000002"), QStringLiteral("1-2"));
    AddUnit(*bus, QString(), QStringLiteral("1-3"));
    auto other = std::make_shared<MemoryHidUnit>(sim::SimUsbLink::ReportDescriptor(64, 64), 0x1234, 0x5678,
                                                 QStringLiteral("X"));
    bus->Attach(other);

    const QList<UsbUnitInfo> units = ListUsbUnits();
    ASSERT_EQ(units.size(), 3);
    EXPECT_EQ(units[0].serial, QStringLiteral("CVX0000001"));
    EXPECT_EQ(units[0].path, QStringLiteral("1-1"));
    EXPECT_EQ(units[1].serial, QStringLiteral("CVX0000002"));
    EXPECT_EQ(units[2].serial, QString());
    EXPECT_EQ(units[2].path, QStringLiteral("1-3"));
}

TEST_F(UsbUnitsTest, PortNamesChooseTheUnit) {
    struct Case {
        QString port;
        bool usb;
        QString serial;
    };
    const Case cases[] = {{QStringLiteral("USB"), true, {}},
                          {QStringLiteral("usb"), true, {}},
                          {QStringLiteral("usb:CVX0000002"), true, QStringLiteral("CVX0000002")},
                          {QStringLiteral("USB:abc"), true, QStringLiteral("abc")},
                          {QStringLiteral("usb:"), false, {}},
                          {QStringLiteral("/dev/ttyUSB0"), false, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsUsbPortName(c.port), c.usb) << c.port.toStdString();
        EXPECT_EQ(UsbSerialOf(c.port), c.serial) << c.port.toStdString();
    }

    AddUnit(*bus, QStringLiteral("CVX0000001"));
    AddUnit(*bus, QStringLiteral("CVX0000002"));
    const auto first = CreateTransport(QStringLiteral("usb"));
    ASSERT_TRUE(first->Open(nullptr));
    EXPECT_EQ(Comm(first)->Unit().serial, QStringLiteral("CVX0000001"));
    const auto second = CreateTransport(QStringLiteral("usb:CVX0000002"));
    ASSERT_TRUE(second->Open(nullptr));
    EXPECT_EQ(Comm(second)->Unit().serial, QStringLiteral("CVX0000002"));
    const auto absent = CreateTransport(QStringLiteral("usb:CVX0000009"));
    EXPECT_FALSE(absent->Open(nullptr));
}

// The unit that was opened restarts (as into its loader); meanwhile another unit is first on the
// bus. Opening again finds the same unit, by serial number or, without one, by its USB port.
TEST_F(UsbUnitsTest, ReopenStaysWithTheUnitThatWasOpened) {
    for (const bool withSerial : {true, false}) {
        bus = std::make_shared<MemoryHidBus>();
        auto mine = AddUnit(*bus, withSerial ? QStringLiteral("CVX0000001") : QString(), QStringLiteral("1-4"));
        HIDComm comm(std::make_unique<MemoryHidDevice>(bus));
        ASSERT_EQ(comm.OpenDevice(), HIDComm::kOpened);
        mine->Unplug();
        comm.CloseDevice();
        // Another unit already waiting, enumerated before it.
        auto other = AddUnit(*bus, withSerial ? QStringLiteral("CVX0000002") : QString(), QStringLiteral("1-1"));
        EXPECT_EQ(comm.OpenDevice(), HIDComm::kNoDevice) << "opened the other unit";
        mine->Plug();
        ASSERT_EQ(comm.OpenDevice(), HIDComm::kOpened);
        EXPECT_EQ(comm.Unit().path, QStringLiteral("1-4"));
    }
}

// A descriptor with report IDs: input reports arrive with the ID first, output reports go out
// with the output report's ID.
TEST_F(UsbUnitsTest, NumberedReportsAreStrippedAndPrefixed) {
    auto unit = AddUnit(*bus, QStringLiteral("N1"), {}, sim::SimUsbLink::ReportDescriptor(64, 64, 2));
    QList<QByteArray> written;
    std::mutex m;
    unit->SetOutputHandler([&](QByteArrayView r) {
        std::lock_guard lock(m);
        written.append(r.toByteArray());
    });
    HIDComm comm(std::make_unique<MemoryHidDevice>(bus));
    ASSERT_EQ(comm.OpenDevice(), HIDComm::kOpened);
    EXPECT_EQ(comm.OutputReportLength(), 65);
    ASSERT_GT(comm.WriteReports("$$91,1,*2\r\n", 11), 0);
    {
        std::lock_guard lock(m);
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(quint8(written[0][0]), 2);
        EXPECT_EQ(written[0].mid(1, 11), QByteArray("$$91,1,*2\r\n"));
    }
    unit->SendInputReport(char(2) + QByteArray(63, 'A'));
    unit->SendInputReport(char(2) + Report("B\r\n", 63));
    const QList<UsbMessage> got = corvex::test::TakeMessages(comm, 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].text, QByteArray(63, 'A') + "B\r\n") << "the ID byte must not reach the text";
}

// A unit whose first HID interface has no output report: the next interface is taken.
TEST_F(UsbUnitsTest, FirstInterfaceWithAnOutputReportIsTaken) {
    AddUnit(*bus, QStringLiteral("CVX0000001"), QStringLiteral("1-1"), sim::SimUsbLink::ReportDescriptor(8, 0));
    AddUnit(*bus, QStringLiteral("CVX0000001"), QStringLiteral("1-1"), sim::SimUsbLink::ReportDescriptor(64, 32));
    HIDComm comm(std::make_unique<MemoryHidDevice>(bus));
    ASSERT_EQ(comm.OpenDevice(), HIDComm::kOpened);
    EXPECT_EQ(comm.OutputReportLength(), 33);
}

// The last acknowledgement may be queued when the unit hangs up: it is read before the loss.
TEST_F(UsbUnitsTest, ReportsQueuedBeforeAHangUpAreReadFirst) {
    auto unit = AddUnit(*bus, QStringLiteral("CVX0000001"));
    HIDComm comm(std::make_unique<MemoryHidDevice>(bus));
    ASSERT_EQ(comm.OpenDevice(), HIDComm::kOpened);
    // The reader waits for the first report; both arrive with the hang-up right behind them.
    unit->SendInputReport(Report("$$30,7,*1\r\n"));
    unit->SendInputReport(Report("$$30,8,*1\r\n"));
    unit->Unplug();
    const QList<UsbMessage> got = corvex::test::TakeMessages(comm, 3);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].text, QByteArray("$$30,7,*1\r\n"));
    EXPECT_EQ(got[1].text, QByteArray("$$30,8,*1\r\n"));
    EXPECT_EQ(got[2].status, UsbMessage::kReadError);
}

}  // namespace
}  // namespace corvex::test
