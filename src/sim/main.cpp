// corvex-sim: a simulated unit on a pseudo-terminal. Prints the port path, then serves until
// terminated.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimFirmware.h"
#include "sim/SimOptionsCli.h"
#include "tool/CliNumbers.h"

using namespace corvex::sim;

// Reads the simulator options into a SimDevice served by a PtySimHost, optionally paces the line
// at a baud rate, opens the pseudo-terminal and the optional link, and prints the port path as the
// first line on stdout. It then serves from the event loop until SIGINT or SIGTERM. Firmware
// transfer notices drive the host's byte counters: an announcement resets them, and the end of a
// transfer prints the loader's summary with the wire counts.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvex-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Corvex unit on a pseudo-terminal."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("pty"), QStringLiteral("Serve on a new pseudo-terminal (the default).")});
    parser.addOption({QStringLiteral("link"), QStringLiteral("Also make PATH a link to the port."), QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("baud"),
                      QStringLiteral("Pace the link as a serial line of this many baud (default: no pacing)."),
                      QStringLiteral("RATE")});
    AddSimOptions(parser);
    parser.process(app);

    SimOptions options;
    QString error;
    if (!ReadSimOptions(parser, options, &error)) {
        std::fprintf(stderr, "corvex-sim: %s\n", qPrintable(error));
        return 2;
    }
    SimDevice device(options);
    PtySimHost host(device);
    if (parser.isSet(QStringLiteral("baud"))) {
        int baud = 0;
        // Only a whole number from 1 to 10000000 is taken; without --baud the host is not paced at
        // all.
        if (!corvex::CliNumbers::Int(QStringLiteral("baud"), parser.value(QStringLiteral("baud")), 1, 10000000, &baud, &error)) {
            std::fprintf(stderr, "corvex-sim: %s\n", qPrintable(error));
            return 2;
        }
        host.SetBaud(baud);
    }
    // What the unit's loader made of a transfer, with the bytes the wire carried for it.
    QObject::connect(&device.Firmware(), &SimFirmware::transferAnnounced, &host,
                     [&host](int frameBytes) { host.ResetCounters(frameBytes, 0); });
    // The counters printed here are those the announcement handler reset, so they cover only this
    // transfer.
    QObject::connect(&device.Firmware(), &SimFirmware::transferEnded, &host, [&host](const QString& summary) {
        // After the unit's last acknowledgement went out.
        QTimer::singleShot(50, &host, [&host, summary] {
        std::printf("%s wire-in=%lld wire-out=%lld\n", qPrintable(summary), host.BytesIn(), host.BytesOut());
        std::fflush(stdout);
        });
    });
    // Argument errors exit with 2 and pseudo-terminal or link failures with 1, so a caller can
    // tell them apart.
    if (!host.Start(&error)) {
        std::fprintf(stderr, "corvex-sim: cannot create a pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(QStringLiteral("link")) && !host.CreateLink(parser.value(QStringLiteral("link")), &error)) {
        std::fprintf(stderr, "corvex-sim: %s\n", qPrintable(error));
        return 1;
    }
    // A caller reads this first line to find the port, and the flush makes sure it goes out even
    // when stdout is a pipe.
    std::printf("%s\n", qPrintable(host.SlavePath()));
    std::fflush(stdout);

    // Quit cleanly on SIGINT/SIGTERM so the link is removed.
    static int pipeFds[2];
    // The signal handlers only write one byte, and the notifier turns that byte into quit inside
    // the event loop. pipeFds is static so the captureless lambdas can reach it. If pipe fails,
    // both signals keep their default action.
    if (::pipe(pipeFds) == 0) {
        std::signal(SIGINT, [](int) { (void)!::write(pipeFds[1], "x", 1); });
        std::signal(SIGTERM, [](int) { (void)!::write(pipeFds[1], "x", 1); });
        auto* n = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
