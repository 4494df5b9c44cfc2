#include "sim/DemoUnit.h"

#include "link/TransportFactory.h"
#include "session/Session.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

namespace corvex::sim {

// Windows has no pseudo-terminals: the unit is reached in memory under a name no COM port has.
struct DemoUnit::Host {};

namespace {
const QString kDemoPort = QStringLiteral("DEMO");
}

DemoUnit::DemoUnit() = default;
DemoUnit::~DemoUnit() = default;

bool DemoUnit::Serve(QString*) {
    host_ = std::make_unique<Host>();
    return true;
}

QString DemoUnit::PortPath() const {
    return host_ ? kDemoPort : QString();
}

void DemoUnit::Attach(Session& session) {
    if (!host_) return;
    SimDevice* device = device_.get();
    session.SetTransportFactory([device](const QString& name) -> std::unique_ptr<Transport> {
        if (name.compare(kDemoPort, Qt::CaseInsensitive) != 0) return CreateTransport(name);
        auto line = std::make_unique<SimTransport>(*device, kDemoPort);
        line->KeepLinkOnRestart();
        return line;
    });
}

}  // namespace corvex::sim
