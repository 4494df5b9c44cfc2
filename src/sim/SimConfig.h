#pragma once

#include <QByteArray>
#include <QList>

#include "link/Frame.h"

namespace corvex::sim {

class SimDevice;

// The unit's side of the configuration commands: the settings dump (16/15) built from the
// stored settings, factory reset (62) with its announcements, restart (52).
class SimConfig {
public:
    explicit SimConfig(SimDevice& device);

    // The dump text of the unit's current settings, before it is cut into blocks.
    QByteArray DumpText();
    // One block as the unit sends it in reply 15: STX, the text with "$" as 0x1E and "," as
    // 0x1F, ETX.
    static QByteArray EncodeBlock(QByteArrayView text);

    int FactoryResets() const { return factoryResets_; }
    int Restarts() const { return restarts_; }

private:
    QList<QByteArray> OnDumpRequest(const ParsedFrame& f);
    void AnnounceFactoryReset();

    SimDevice& device_;
    QByteArray pending_;
    bool dumping_ = false;
    MsgIdCounter dumpIds_;
    int factoryResets_ = 0;
    int restarts_ = 0;
};

}  // namespace corvex::sim
