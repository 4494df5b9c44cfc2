#pragma once

#include <QCommandLineParser>
#include <QString>

#include <memory>

namespace corvex {
class Session;
}

namespace corvex::sim {

class SimDevice;

// The simulated unit of the demo modes: built from the command-line options, with demo
// content, reached through a port name in this process: on Linux a pseudo-terminal it serves,
// so the real serial code runs; on Windows the in-memory link.
class DemoUnit {
public:
    DemoUnit();
    ~DemoUnit();

    // False with a message in *error (exitCode 2 for bad options, 1 when no pseudo-terminal).
    bool Start(const QCommandLineParser& parser, QString* error, int* exitCode);
    // The port name that reaches the unit once the session is attached.
    QString PortPath() const;
    // Lets the session open PortPath (other names open as they always do).
    void Attach(Session& session);
    SimDevice& Device() { return *device_; }

private:
    // The platform's part: serve the unit under a port name.
    bool Serve(QString* why);

    struct Host;
    std::unique_ptr<SimDevice> device_;
    std::unique_ptr<Host> host_;
};

}  // namespace corvex::sim
