#pragma once

#include "SessionFixture.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "settings/SetupGroups.h"
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"
#include "tool/ServiceTool.h"

namespace corvex::test {

// A session and the in-process unit, with shortcuts to the settings on both sides.
class SettingsFixture : public SessionFixture {
protected:
    DeviceSettings& S() { return tool->Settings(); }
    SetupGroups& SetupTab() { return S().Setup(); }
    InOutGroups& InOutTab() { return S().InOut(); }
    sim::SimSettings::State& Unit() { return device.Settings().GetState(); }

    // Connects to a unit of these versions; the after-connect reads are forgotten.
    void ConnectTo(double fw, double hw) {
        device.Options().firmware = fw;
        device.Options().hardware = hw;
        // Units before generation 4 refuse an upload without a primary number.
        device.Numbers().At(1).number = "+359888123456";
        ASSERT_TRUE(Connect());
        device.ClearReceived();
    }

    // What the tool sent, without its own acknowledgements.
    QList<quint16> Sent() const {
        QList<quint16> out;
        for (quint16 c : device.ReceivedCommands())
            if (c != 30) out.append(c);
        return out;
    }

    bool Dispatch(const QByteArray& bodyWithoutTrailer) {
        return session->GetDispatcher().DispatchFrame(AppendCrc(bodyWithoutTrailer), true).handled;
    }
};

}  // namespace corvex::test
