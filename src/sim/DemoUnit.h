#pragma once

#include <QCommandLineParser>
#include <QString>

#include <memory>

namespace corvex::sim {

class PtySimHost;
class SimDevice;

// The simulated unit of the demo modes: built from the command-line options, with demo
// content, served on a pseudo-terminal in this process.
class DemoUnit {
public:
    DemoUnit();
    ~DemoUnit();

    // False with a message in *error (exitCode 2 for bad options, 1 when no pseudo-terminal).
    bool Start(const QCommandLineParser& parser, QString* error, int* exitCode);
    QString PortPath() const;
    SimDevice& Device() { return *device_; }

private:
    std::unique_ptr<SimDevice> device_;
    std::unique_ptr<PtySimHost> host_;
};

}  // namespace corvex::sim
