// firmware FILE.dat: replaces the unit's firmware, with a progress line on stderr.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

#include <cstdio>

#include "cli/CliCommand.h"
#include "firmware/FirmwareUpdate.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// Only the name is kept here; the option itself is declared with the unit options.
const QString kKeyOption = QStringLiteral("fw-key");
const QString kConstantOption = QStringLiteral("fw-password-constant");
const QString kAssumeHwOption = QStringLiteral("assume-hw");

// --assume-hw X.YY: a hardware version 0 < X < 100 with at most two decimals.
std::optional<double> AssumedHardware(const QCommandLineParser& p, bool* ok) {
    *ok = true;
    // ok stays true when the option is absent, so callers tell "not given" (nullopt, ok) from
    // "invalid" (nullopt, !ok).
    if (!p.isSet(kAssumeHwOption)) return std::nullopt;
    // Accepts one or two digits with up to two decimals: "4.30" and "12" pass, "4.305" and "100"
    // fail. v <= 0 then rejects "0" and "0.00".
    static const QRegularExpression kVersion(QStringLiteral("^\\d{1,2}(\\.\\d{1,2})?$"));
    const QString text = p.value(kAssumeHwOption).trimmed();
    const double v = text.toDouble();
    if (!kVersion.match(text).hasMatch() || v <= 0) {
        *ok = false;
        return std::nullopt;
    }
    return v;
}

// The settings file comes from CliSettingsFile, and the key and password constant come from the
// command line.
FirmwareSettings LoadSettings(const QCommandLineParser& p, QString* error) {
    return FirmwareSettings::Load(CliSettingsFile(p), p.value(kKeyOption),
                                  p.value(kConstantOption), error);
}

// Refuses with kExitUsage unless there is exactly one readable file, settings that load and hold
// keys, and a well-formed --assume-hw.
int Check(const QCommandLineParser& p, const QStringList& args) {
    if (args.size() != 1) {
        CliErr(QStringLiteral("usage: firmware FILE.dat [--yes]"));
        return kExitUsage;
    }
    const QFileInfo file(args.first());
    if (!file.isFile() || !file.isReadable()) {
        CliErr(QStringLiteral("cannot read the firmware file %1").arg(args.first()));
        return kExitUsage;
    }
    QString error;
    const FirmwareSettings s = LoadSettings(p, &error);
    if (!error.isEmpty()) {
        CliErr(error);
        return kExitUsage;
    }
    if (!s.HasKeys()) {
        CliErr(FirmwareSettings::MissingKeysMessage(CliSettingsFile(p)));
        return kExitUsage;
    }
    bool ok = true;
    AssumedHardware(p, &ok);
    if (!ok) {
        CliErr(QStringLiteral("--assume-hw needs a hardware version such as 4.30 (from the unit's label)"));
        return kExitUsage;
    }
    return kExitDone;
}

// Minutes and zero-padded seconds, e.g. 125 gives "2:05".
QString Clock(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// One line, rewritten in place on a terminal: bar, blocks, bytes, rate and time left.
class ProgressLine {
public:
    // Run builds this on entering the Transferring phase, so the rate counts transfer time only.
    explicit ProgressLine(qint64 imageSize) : imageSize_(imageSize), tty_(CliStderrIsTerminal()) { clock_.start(); }

    void Show(int block, int count, int done, qint64 bytes) {
        // At least 1 ms, so the rate never divides by zero.
        const double seconds = qMax<qint64>(1, clock_.elapsed()) / 1000.0;
        const double rate = bytes / seconds;
        // Bytes beyond the image size are clamped so the time left never goes negative. For
        // example, a 100000-byte image with 40000 bytes sent in 4 s runs at 10000 B/s with 6 s
        // left.
        const qint64 left = rate > 0 ? qint64((imageSize_ - qMin(bytes, imageSize_)) / rate) : 0;
        const int width = 24;
        // For example, 15 of 60 blocks gives 15*24/60 = 6 '#' and 18 '.'.
        const int filled = count > 0 ? int(qint64(done) * width / count) : 0;
        const QString line = QStringLiteral("[%1%2] block %3, %4 / %5 blocks, %6 / %7 bytes, %8 B/s, %9 left")
                                 .arg(QString(qMin(filled, width), QLatin1Char('#')))
                                 .arg(QString(width - qMin(filled, width), QLatin1Char('.')))
                                 .arg(block)
                                 .arg(done)
                                 .arg(count)
                                 .arg(bytes)
                                 .arg(imageSize_)
                                 .arg(qRound64(rate))
                                 .arg(Clock(left));
        // A log (not a terminal) gets a line every 5 % rather than a carriage-return stream.
        const int step = count > 0 ? done * 20 / count : 0;
        // Off a terminal, a line is printed only when the 0..20 step changes or on the last block,
        // giving about 21 lines in all.
        if (tty_) {
            std::fprintf(CliStderr(), "\r%s", qUtf8Printable(line));
        } else if (step != lastStep_ || block == count) {
            std::fprintf(CliStderr(), "%s\n", qUtf8Printable(line));
        }
        lastStep_ = step;
        shown_ = true;
        std::fflush(CliStderr());
    }
    void Finish() {
        // Ends the "\r" line only if one was ever printed.
        if (tty_ && shown_) std::fprintf(CliStderr(), "\n");
    }

private:
    qint64 imageSize_;
    bool tty_;
    bool shown_ = false;
    // -1 differs from every step, so the first update off a terminal always prints.
    int lastStep_ = -1;
    QElapsedTimer clock_;
};

int Run(CliContext& c) {
    FirmwareUpdate& update = c.tool.Firmware();
    // A null error pointer is passed because Check has already reported any load failure.
    update.SetSettings(LoadSettings(c.parser, nullptr));
    bool ok = true;
    // ok is not checked here since Check already refused an invalid value.
    const std::optional<double> assumed = AssumedHardware(c.parser, &ok);
    update.SetAssumedHardware(assumed);
    // A loader that does not report its hardware: the technician names it from the label.
    update.SetAskHardware(assumed.has_value(),
                          QStringLiteral("The unit waits in its loader and does not report its hardware version, "
                                         "so the file cannot be checked against it. The file is for hardware %1. "
                                         "Repeat with --assume-hw X.YY (the hardware version on the unit's label) "
                                         "and --yes."));
    const QString path = c.args.first();
    // Stays empty until Transferring, when the prepared image size is known; progress signals
    // before that are ignored.
    std::unique_ptr<ProgressLine> line;
    QObject::connect(&update, &FirmwareUpdate::phaseChanged, &update, [&](FirmwareUpdate::Phase phase) {
        if (phase == FirmwareUpdate::Phase::Transferring)
            line = std::make_unique<ProgressLine>(update.Prepared().Size());
    });
    QObject::connect(&update, &FirmwareUpdate::progress, &update,
                     [&](int block, int count, int done, qint64 bytes) {
                         if (line) line->Show(block, count, done, bytes);
                     });
    // Blocks until the update ends; the callback hands over the file path.
    const FirmwareUpdate::Result r = update.Run([&path] { return path; });
    if (line) line->Finish();
    // Drops both lambdas connected above, which capture this function's locals by reference,
    // before Run returns.
    update.disconnect(&update);
    switch (r.outcome) {
        case FirmwareUpdate::Outcome::Done:
        case FirmwareUpdate::Outcome::Unconfirmed:  // told as a warning on stderr
            return kExitDone;
        case FirmwareUpdate::Outcome::Stopped:
            // Ctrl+C or SIGTERM: where the unit is and what to do. After the last block the
            // message already says that the new version was not confirmed.
            if (r.transferStarted && r.blockCount > 0 && r.blocksDelivered == r.blockCount) return kExitUnit;
            // unitInLoader decides whether the technician is told to repeat the command or that
            // the unit still runs its own firmware.
            CliErr(r.unitInLoader ? QStringLiteral("The unit waits in its loader; repeat the same command to "
                                                   "finish the update.")
                                  : QStringLiteral("Nothing was sent to the unit; it runs its own firmware."));
            return kExitUnit;
        // An empty message means the question was declined (kExitDeclined). A message equal to
        // session text 316 gives kExitUnit, and any other gives kExitUsage.
        case FirmwareUpdate::Outcome::NotStarted:
            // Declined at the question, or a refused file or unknown unit (already told).
            return r.message.isEmpty() ? kExitDeclined
                                       : (r.message == c.tool.GetSession().Tx(316) ? kExitUnit : kExitUsage);
        // Every other outcome counts as the unit's failure.
        default:
            return kExitUnit;
    }
}

}  // namespace

// inBootloader true lets this command reach a unit already waiting in its loader.
CORVEX_CLI_COMMAND(
    {.name = QStringLiteral("firmware"),
     .summary = QStringLiteral("FILE.dat: replace the unit's firmware (asks first unless --yes)"),
     // --fw-key comes with the unit options (the demo unit checks the image with the
     // same key), so it is not declared twice.
     .options = {{kConstantOption, QStringLiteral("The 7 stored characters of the firmware password."),
                  QStringLiteral("TEXT")},
                 {kAssumeHwOption,
                  QStringLiteral("For a unit in its loader that does not report its hardware: the hardware "
                                 "version on its label (with --yes)."),
                  QStringLiteral("X.YY")}},
     .needsUnit = true,
     .inBootloader = true,
     .check = Check,
     .run = Run});

}  // namespace corvex
