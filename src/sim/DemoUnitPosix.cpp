#include "sim/DemoUnit.h"

#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"

namespace corvex::sim {

// The unit on a pseudo-terminal: the tool opens its slave path as it opens any serial port.
struct DemoUnit::Host {
    explicit Host(SimDevice& device) : pty(device) {}
    PtySimHost pty;
};

DemoUnit::DemoUnit() = default;
DemoUnit::~DemoUnit() = default;

bool DemoUnit::Serve(QString* why) {
    host_ = std::make_unique<Host>(*device_);
    return host_->pty.Start(why);
}

QString DemoUnit::PortPath() const {
    return host_ ? host_->pty.SlavePath() : QString();
}

void DemoUnit::Attach(Session&) {}

}  // namespace corvex::sim
