#pragma once

#include "SessionFixture.h"
#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "sim/SimNumbers.h"
#include "tool/ServiceTool.h"

namespace corvex::test {

// A session linked to the in-process unit with chosen versions; no configuration is loaded on
// connect, so every number frame on the wire comes from the test.
class NumbersFixture : public QuietSessionFixture {
protected:
    PhoneNumbers& Numbers() { return tool->Numbers(); }
    NumbersMT& Model() { return tool->Numbers().Model(); }
    sim::SimNumbers& Unit() { return device.Numbers(); }
    const NumbersMT::Row& Slot(int slot) { return Model().At(Model().RowOfSlot(slot)); }

    // The lines of the frames the unit received, in order.
    QList<QByteArray> Lines() const {
        QList<QByteArray> out;
        for (const ParsedFrame& f : device.Received()) out.append(f.line);
        return out;
    }
    QList<QByteArray> LinesOf(quint16 cmd) const {
        QList<QByteArray> out;
        for (const ParsedFrame& f : device.Received())
            if (f.cmd == cmd) out.append(f.line);
        return out;
    }
    // A line as the tool replays it (configuration file, settings dump).
    bool Replay(const QByteArray& line) {
        return session->GetDispatcher().DispatchFrame(line, false).handled;
    }

    // Edits a row's values as the grid does.
    void Edit(int slot, int column, const QVariant& value, int role = Qt::EditRole) {
        ASSERT_TRUE(Model().setData(Model().index(Model().RowOfSlot(slot), column), value, role));
    }
};

}  // namespace corvex::test
