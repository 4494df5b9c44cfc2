#pragma once

#include <QCommandLineParser>

#include "sim/SimDevice.h"

namespace corvex::sim {

// The device's versions, identifiers and faults as command-line options, shared by
// corvex-sim and the demo modes of the tools.
void AddSimOptions(QCommandLineParser& parser);
bool ReadSimOptions(const QCommandLineParser& parser, SimOptions& options, QString* error);

}  // namespace corvex::sim
