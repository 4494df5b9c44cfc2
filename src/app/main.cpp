// corvex-service-tool: the desktop program.
#include <QAbstractButton>
#include <QAction>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/GuardedApplication.h"
#include "app/NamedControls.h"
#include "app/ParentConsole.h"
#include "app/ProcessFormats.h"
#include "app/TQVServMainF.h"
#include "app/TTransferViewM.h"
#include "app/TerminationSignals.h"
#include "files/SafeFile.h"
#include "process/ProgramEnd.h"
#include "sim/DemoUnit.h"
#include "sim/SimOptionsCli.h"

using namespace corvex;

namespace {

// Called for both parsers below, so the help text lists the same options the full run accepts.
void AddOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Corvex Service Tool: configures and services Corvex units."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("demo"),
                      QStringLiteral("Start a simulated unit inside the program and connect to it.")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("With --demo: save a picture of the window once connected, then exit."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("page"),
                      QStringLiteral("With --screenshot: the tab to show (SetupTab, InTab, EventsTab, ...), "
                                     "and a section of it after a slash (InTab/OutputsSec)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("click"),
                      QStringLiteral("With --screenshot: press the button NAME S seconds after connecting "
                                     "(repeatable), e.g. CurvesMarkBtn@20."),
                      QStringLiteral("NAME@S")});
    parser.addOption({QStringLiteral("wait"),
                      QStringLiteral("With --screenshot: seconds from connecting to the picture (default 0.4)."),
                      QStringLiteral("S")});
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Open this serial port at start, as typing it and pressing Open would."),
                      QStringLiteral("PATH")});
    sim::AddSimOptions(parser);
}

void SetNames() {
    // These names and the CORVEX_VERSION build value make up the --version line printed on the
    // help path.
    QCoreApplication::setApplicationName(QStringLiteral("corvex-service-tool"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvex"));
    // No display name: the platform would append it to a title that already starts with it.
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVEX_VERSION));
}

// --help and --version need no display: answered before the window's application exists.
bool AsksHelpOrVersion(int argc, char* argv[]) {
    // Index 0 is the program path. An argument counts only when it equals one of these whole,
    // wherever it stands, even as another option's value (--port -h).
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "--help-all" || a == "--version" || a == "-v" || a == "-?") return true;
    }
    return false;
}

// Printed here, not by QCommandLineParser::process: on Windows that shows them in a message box
// when the program has no console window of its own, even when they were asked for in one.
int PrintHelpOrVersion(QCommandLineParser& parser, const QStringList& arguments) {
    // A parse error, such as an unknown option, prints the error and returns 1 without help.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "corvex-service-tool: %s\n", qUtf8Printable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(QStringLiteral("version")))
        std::printf("%s %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                    qUtf8Printable(QCoreApplication::applicationVersion()));
    else
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
    // Flushed so the text is out before the program ends.
    std::fflush(stdout);
    return 0;
}

// The whole run; its application, window and demo unit are gone when it returns.
int Run(int argc, char* argv[]) {
    // No window application is built on this path, only a QCoreApplication, so help and version
    // work without a display.
    if (AsksHelpOrVersion(argc, argv)) {
        ParentConsole::Attach();
        QCoreApplication app(argc, argv);
        SetNames();
        QCommandLineParser parser;
        AddOptions(parser);
        return PrintHelpOrVersion(parser, app.arguments());
    }
    GuardedApplication app(argc, argv);
    SetNames();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvex.ServiceTool"));
    QIcon icon;
    // Each size from 16 to 256 pixels is added so the platform can choose one per use.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/corvex-service-tool-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    ProcessFormats::Apply();

    QCommandLineParser parser;
    AddOptions(parser);
    // process exits on an unknown option or a missing value; help and version were answered above,
    // so they never reach it.
    parser.process(app);

    const bool demo = parser.isSet(QStringLiteral("demo"));
    const QString startPort = parser.value(QStringLiteral("port"));
    // Usage errors end with code 2, before any unit or window exists.
    if (demo && !startPort.isEmpty()) {
        std::fprintf(stderr, "corvex-service-tool: --port and --demo exclude each other\n");
        return 2;
    }
    // The window takes its firmware key from its settings, so here even --fw-key is the unit's.
    QStringList unitOnly = sim::SimOptionsGiven(parser);
    // --fw-key joins the unit-only list, so without --demo it is refused like the other unit
    // options.
    if (parser.isSet(QStringLiteral("fw-key"))) unitOnly.append(QStringLiteral("--fw-key"));
    if (!demo && !unitOnly.isEmpty()) {
        std::fprintf(stderr, "corvex-service-tool: %s: only for the simulated unit (--demo)\n",
                     qPrintable(unitOnly.join(QStringLiteral(", "))));
        return 2;
    }
    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    if (!screenshot.isEmpty() && !demo) {
        std::fprintf(stderr, "corvex-service-tool: --screenshot needs --demo\n");
        return 2;
    }
    // Presses of named buttons before the picture, and when it is taken.
    QList<QPair<QString, int>> clicks;
    for (const QString& c : parser.values(QStringLiteral("click"))) {
        // The last '@' splits name and time: "CurvesMarkBtn@20" gives the name "CurvesMarkBtn" and
        // 20000 ms; at > 0 refuses a missing '@' and an empty name ("@20").
        const qsizetype at = c.lastIndexOf(QLatin1Char('@'));
        bool ok = at > 0;
        const double seconds = ok ? c.mid(at + 1).toDouble(&ok) : 0;
        if (!ok || seconds < 0 || seconds > 3600) {
            std::fprintf(stderr, "corvex-service-tool: --click needs NAME@SECONDS (0-3600)\n");
            return 2;
        }
        // Seconds become whole milliseconds, truncated: 1.5 gives 1500, 0.0004 gives 0.
        clicks.append({c.left(at), int(seconds * 1000)});
    }
    int waitMs = 400;
    if (parser.isSet(QStringLiteral("wait"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("wait")).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 3600) {
            std::fprintf(stderr, "corvex-service-tool: --wait needs seconds (0-3600)\n");
            return 2;
        }
        // --wait 2.5 gives 2500 ms; without --wait the picture comes 400 ms after connecting.
        waitMs = int(seconds * 1000);
    }
    // Checked after both are parsed, so a malformed value is reported first.
    if ((!clicks.isEmpty() || parser.isSet(QStringLiteral("wait"))) && screenshot.isEmpty()) {
        std::fprintf(stderr, "corvex-service-tool: --click and --wait go with --screenshot\n");
        return 2;
    }

    // Made in every run but started only with --demo; declared before the window, so it is
    // destroyed after it.
    sim::DemoUnit unit;
    if (demo) {
        QString error;
        int code = 0;
        // A failed start prints its error and returns the code the unit gives.
        if (!unit.Start(parser, &error, &code)) {
            std::fprintf(stderr, "corvex-service-tool: %s\n", qPrintable(error));
            return code;
        }
    }

    std::unique_ptr<TQVServMainF> window;
    try {
        // A constructor that throws std::exception gets a message box and exit code 1.
        window = std::make_unique<TQVServMainF>();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, ProcessFormats::kTitle, QString::fromLocal8Bit(e.what()));
        return 1;
    }
    window->show();
    // Installed once the window exists, since a signal closes this window.
    TerminationSignals::Install(window.get());
    if (demo) {
        // The window's session is attached to the simulated unit before the queued open below
        // connects to its port.
        unit.Attach(window->GetSession());
        window->SetTitleNote(QStringLiteral("simulated unit"));
        window->SetPortRemembered(false);
    }
    // Queued so the port opens once the event loop runs.
    if (!startPort.isEmpty())
        QTimer::singleShot(0, window.get(), [&window, startPort] { window->OpenComPort(startPort); });

    int exitCode = 0;
    if (demo) {
        // [&] captures Run's locals by reference; this lambda and the nested timers fire inside
        // app.exec, before those locals go out of scope.
        QTimer::singleShot(0, window.get(), [&] {
            const bool linked = window->OpenComPort(unit.PortPath());
            if (screenshot.isEmpty()) return;
            // Without a link the picture is still taken, but the run ends with code 1.
            if (!linked) exitCode = 1;
            // "InTab/OutputsSec": the page, then the section of it.
            const QStringList view = parser.value(QStringLiteral("page")).split(QLatin1Char('/'));
            // A page name TabPage does not know skips both the tab and the section selection.
            if (QWidget* page = window->TabPage(view.value(0))) {
                // A page the View menu shows (the commissioning page) is shown as the menu does.
                if (QAction* show = window->findChild<QAction*>(QStringLiteral("CommissioningMI"));
                    show && view.value(0) == QLatin1String("CommissioningTab") && !show->isChecked())
                    show->trigger();
                // Switches the main tab widget named "Tabset" to the page.
                if (auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("Tabset"))) tabs->setCurrentWidget(page);
                // Each name after the slash is looked up inside the page and made current in the
                // tab widget holding it; an unknown name is skipped.
                for (const QString& name : view.mid(1))
                    if (QWidget* section = page->findChild<QWidget*>(name))
                        if (QTabWidget* sections = NamedControls::TabWidgetOf(section)) sections->setCurrentWidget(section);
            }
            // Every click is timed from this moment, as the picture is; one later than the wait
            // comes after the picture is taken.
            for (const auto& [name, ms] : clicks)
                QTimer::singleShot(ms, window.get(), [&window, name] {
                    if (auto* b = window->findChild<QAbstractButton*>(name)) b->click();
                });
            // Let the layout and the monitor's last batch settle before the picture.
            QTimer::singleShot(waitMs, window.get(), [&] {
                // grab renders only the main window; a floating monitor is a window of its own, so
                // then the screen area covering both is grabbed, and the widget grab stays if that
                // comes back null.
                QPixmap picture = window->grab();
                const TTransferViewM* monitor = window->Monitor();
                if (monitor && monitor->isVisible() && monitor->isFloating() && window->screen()) {
                    // Both windows as they stand on the screen.
                    const QRect both = window->frameGeometry().united(monitor->frameGeometry());
                    const QPixmap screen =
                        window->screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height());
                    if (!screen.isNull()) picture = screen;
                }
                SafeFile out(screenshot);
                // The suffix picks the format: "shot.jpg" gives "JPG", a name without one gives
                // PNG.
                const QByteArray format = QFileInfo(screenshot).suffix().toUpper().toLatin1();
                // Open, save and Commit run in order and stop at the first failure; any failure
                // prints SafeFile's error and sets exit code 1.
                if (!out.Open() || !picture.save(out.Device(), format.isEmpty() ? "PNG" : format.constData()) ||
                    !out.Commit()) {
                    std::fprintf(stderr, "corvex-service-tool: cannot write %s: %s\n", qPrintable(screenshot),
                                 qPrintable(out.Error()));
                    exitCode = 1;
                }
                // Closed whether or not the picture was written.
                window->close();
            });
        });
    }
    const int rc = app.exec();
    // The window is destroyed here, before the demo unit and the application declared ahead of it.
    window.reset();
    // A nonzero code from the event loop wins; otherwise the screenshot path's code, 0 when it was
    // not used.
    return rc != 0 ? rc : exitCode;
}

}  // namespace

// Run's result goes through ProgramEnd::Finish to become the process exit code.
int main(int argc, char* argv[]) { return ProgramEnd::Finish(Run(argc, argv)); }
