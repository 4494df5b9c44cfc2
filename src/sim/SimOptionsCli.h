#pragma once

#include <QCommandLineParser>

#include "sim/SimDevice.h"

namespace corvex::sim {

// The device's versions, identifiers and faults as command-line options, shared by
// corvex-sim and the demo modes of the tools.
void AddSimOptions(QCommandLineParser& parser);
// The simulated unit's options present on the command line: a real port takes none of them.
QStringList SimOptionsGiven(const QCommandLineParser& parser);
bool ReadSimOptions(const QCommandLineParser& parser, SimOptions& options, QString* error);
// A status profile: rows "second,signal,supply,battery" (a header line may name the columns),
// seconds rising. Nothing is taken from a file with a bad row; the error names the line.
bool ReadStatusProfile(const QString& path, QList<SimStatusStep>& steps, QString* error);

// A unit as a technician meets one in the field: a name, a few numbers, named inputs. For the
// demo modes only; tests start from the factory state.
void LoadDemoContent(SimDevice& device);

}  // namespace corvex::sim
