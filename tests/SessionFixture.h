#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <memory>

#include "FakePrompts.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

namespace corvex::test {

// A session with its features, wired to the in-process simulated device.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tool = std::make_unique<ServiceTool>(prompts);
        session = &tool->GetSession();
        session->SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(device, name);
        });
    }

    // Opens the link as the Open button does, with a short time-out for the fault cases.
    bool Connect(int timeoutMs = 2000) { return session->OpenComLink(QStringLiteral("SIM"), timeoutMs); }

    QStringList MonitorLines() const { return session->Monitor().History(); }
    QStringList MonitorLinesWith(const QString& marker) const {
        QStringList out;
        for (const QString& l : MonitorLines())
            if (l.startsWith(marker)) out.append(l);
        return out;
    }

    static void Pump(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    FakePrompts prompts;
    sim::SimDevice device;
    std::unique_ptr<ServiceTool> tool;  // the session and its features
    Session* session = nullptr;
};

// Linked to the in-process unit with chosen versions; nothing is read on connect, so every frame
// on the wire comes from the test, and short time-outs for the cases where the unit stays silent.
class QuietSessionFixture : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        session->SetConfigurationLoader(nullptr);
    }

    bool ConnectAs(double fw = 4.21, double hw = 4.3) {
        device.Options().firmware = fw;
        device.Options().hardware = hw;
        if (!Connect()) return false;
        session->Channel().SetTimeoutMs(300);
        device.ClearReceived();
        return true;
    }
};

}  // namespace corvex::test
