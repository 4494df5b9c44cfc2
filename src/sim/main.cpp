// corvex-sim: a simulated unit on a pseudo-terminal. Prints the port path, then serves until
// terminated.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimOptionsCli.h"

using namespace corvex::sim;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvex-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Corvex unit on a pseudo-terminal."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("pty"), QStringLiteral("Serve on a new pseudo-terminal (the default).")});
    parser.addOption({QStringLiteral("link"), QStringLiteral("Also make PATH a link to the port."), QStringLiteral("PATH")});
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
    if (!host.Start(&error)) {
        std::fprintf(stderr, "corvex-sim: cannot create a pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(QStringLiteral("link")) && !host.CreateLink(parser.value(QStringLiteral("link")), &error)) {
        std::fprintf(stderr, "corvex-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(host.SlavePath()));
    std::fflush(stdout);

    // Quit cleanly on SIGINT/SIGTERM so the link is removed.
    static int pipeFds[2];
    if (::pipe(pipeFds) == 0) {
        std::signal(SIGINT, [](int) { (void)!::write(pipeFds[1], "x", 1); });
        std::signal(SIGTERM, [](int) { (void)!::write(pipeFds[1], "x", 1); });
        auto* n = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
