#pragma once

#include "SessionFixture.h"
#include "sim/SimDevice.h"

namespace corvex::test {

// A session against the in-process unit of the given versions, with what the tool sent
// recorded from the moment it is connected.
class FeatureFixture : public SessionFixture {
protected:
    void ConnectTo(double fw, double hw = 4.3) {
        device.Options().firmware = fw;
        device.Options().hardware = hw;
        ASSERT_TRUE(Connect());
        Pump(30);
        device.ClearReceived();
    }
    // The frames the tool sent with command cmd: the text between the message identifier and
    // the CRC trailer, as on the wire (a frame closed for sending ends with ",").
    QList<QByteArray> SentArgs(quint16 cmd) const {
        QList<QByteArray> out;
        for (const ParsedFrame& f : device.Received()) {
            if (f.cmd != cmd) continue;
            QByteArray line = f.line;
            line.truncate(line.indexOf('*'));
            const int second = line.indexOf(',', line.indexOf(',') + 1);
            out.append(line.mid(second + 1));
        }
        return out;
    }
    QList<quint16> Sent() const {
        QList<quint16> out;
        for (quint16 c : device.ReceivedCommands())
            if (c != 30) out.append(c);
        return out;
    }
    // A line from the unit, through the dispatcher as the receive path hands it on.
    void FromUnit(const QByteArray& line) { session->GetDispatcher().DispatchFrame(line, false); }
};

}  // namespace corvex::test
