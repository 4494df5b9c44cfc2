#pragma once

#include <QProcess>
#include <QStringList>

#include <csignal>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace corvex::test {

// corvex-sim in its own process on a pseudo-terminal; the port path is its first output line.
// Needs CORVEX_SIM_PATH.
class SimProcess {
public:
    explicit SimProcess(const QStringList& args = {}) {
        proc_.start(QStringLiteral(CORVEX_SIM_PATH), QStringList{QStringLiteral("--pty")} + args);
        if (proc_.waitForReadyRead(10000)) path_ = QString::fromLocal8Bit(proc_.readLine()).trimmed();
    }
    ~SimProcess() {
        proc_.terminate();
        proc_.waitForFinished(3000);
    }
    QString Path() const { return path_; }
    // What the unit printed after its port path, waiting up to ms for a line that contains text.
    QString WaitForOutput(const QString& text, int ms = 10000) {
        while (!output_.contains(text) && proc_.waitForReadyRead(ms)) output_ += QString::fromLocal8Bit(proc_.readAll());
        output_ += QString::fromLocal8Bit(proc_.readAll());
        return output_;
    }

private:
    QString output_;
    QProcess proc_;
    QString path_;
};

struct CliResult {
    int exitCode;
    QByteArray out, err;
};

// One run of corvex-cli to its end. Needs CORVEX_CLI_PATH.
inline CliResult RunCli(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(CORVEX_CLI_PATH), args);
    cli.waitForFinished(120000);
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// A POSIX signal to a program the test started. Tests that send one run on Linux only; on
// Windows the program is ended instead.
inline void SendSignal(QProcess& process, int signal) {
#ifdef _WIN32
    (void)signal;
    process.kill();
#else
    ::kill(pid_t(process.processId()), signal);
#endif
}

}  // namespace corvex::test
