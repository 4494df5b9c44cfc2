#include "sim/DemoUnit.h"

#include "sim/SimDevice.h"
#include "sim/SimOptionsCli.h"

namespace corvex::sim {

bool DemoUnit::Start(const QCommandLineParser& parser, QString* error, int* exitCode) {
    SimOptions options;
    if (!ReadSimOptions(parser, options, error)) {
        *exitCode = 2;
        return false;
    }
    // A demo unit reports its state every two seconds unless told otherwise.
    if (!parser.isSet(QStringLiteral("status-interval"))) options.statusIntervalMs = 2000;
    device_ = std::make_unique<SimDevice>(options);
    LoadDemoContent(*device_);
    QString why;
    if (!Serve(&why)) {
        *error = QStringLiteral("cannot start the simulated unit: %1").arg(why);
        *exitCode = 1;
        return false;
    }
    return true;
}

}  // namespace corvex::sim
