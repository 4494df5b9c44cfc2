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
    // Curves that move unless the command line shapes them: the signal wanders, the mains fails
    // for ten seconds after forty, and the unit places its test call after thirty.
    const bool shaped = parser.isSet(QStringLiteral("signal-wander")) || parser.isSet(QStringLiteral("supply-dip")) ||
                        parser.isSet(QStringLiteral("status-profile")) || parser.isSet(QStringLiteral("call-after"));
    if (!shaped) {
        options.signalWander = true;
        options.supplyDipAtSecond = 40;
        options.callAfterSeconds = 30;
    }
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
