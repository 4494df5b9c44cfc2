#pragma once

// A tool connected to the in-process unit of one profile, with prompts that answer every
// question the same way and show nothing.
#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "FuzzSeeds.h"
#include "session/Prompts.h"
#include "sim/SimTransport.h"
#include "tool/ServiceTool.h"

namespace corvex::fuzz {

class QuietPrompts : public Prompts {
public:
    explicit QuietPrompts(bool answer) : answer_(answer) {}
    bool Confirm(const QString&) override { return answer_; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}

private:
    bool answer_;
};

struct Connected {
    QuietPrompts prompts;
    sim::SimDevice device;
    std::unique_ptr<ServiceTool> tool;
    // loadConfiguration: the settings are read on connect as in the window; without it only
    // the identifiers are (faster, for a unit made afresh for every input).
    Connected(const Profile& p, bool answer, bool loadConfiguration = true)
        : prompts(answer), device({.firmware = p.fw, .hardware = p.hw}) {
        tool = std::make_unique<ServiceTool>(prompts);
        Session& s = tool->GetSession();
        s.SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(device, name);
        });
        if (!loadConfiguration) s.SetConfigurationLoader({});
        s.OpenComLink(QStringLiteral("SIM"), 2000);
        s.Monitor().SetHistoryLimit(100);
    }
};

// One connected tool per profile, made once for the whole run.
inline std::vector<std::unique_ptr<Connected>>& Units(bool answer) {
    static std::vector<std::unique_ptr<Connected>> units = [answer] {
        std::vector<std::unique_ptr<Connected>> u;
        for (const Profile& p : kProfiles) u.push_back(std::make_unique<Connected>(p, answer));
        return u;
    }();
    return units;
}

// A line that ends in "*!" instead of a CRC gets a valid one, so that frames the fuzzer made up
// or changed get past the CRC check (the seeds are written that way).
inline QByteArray WithCrcs(const QByteArray& line) {
    const QByteArray body = line.trimmed();
    if (!body.endsWith("*!")) return line;
    return AppendCrc(body.chopped(2)) + line.sliced(line.lastIndexOf('!') + 1);
}

// The lines of a recorded dialogue with "*!" in place of each valid CRC, and back.
inline QByteArray CrcMarks(const QByteArray& dialogue) {
    QByteArray out;
    for (const QByteArray& line : dialogue.split('\n')) {
        if (line.isEmpty()) continue;
        const qsizetype star = line.indexOf('*');
        const bool frame = star > 0 && ParseFrame(line.trimmed(), true).accepted();
        out += (frame ? line.left(star) + "*!" + (line.endsWith('\r') ? "\r" : "") : line) + '\n';
    }
    return out;
}
inline QByteArray WithCrcLines(const QByteArray& text) {
    QByteArray out;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty()) out += WithCrcs(line) + '\n';
    return out;
}

// Everything the unit sends while work runs, as it went over the link: a seed that holds a
// real dialogue (message identifiers included, which a unit made afresh repeats exactly).
inline QByteArray Record(Connected& unit, const std::function<void()>& work) {
    QByteArray sent;
    const QMetaObject::Connection c =
        QObject::connect(&unit.device, &sim::SimDevice::send, [&sent](const QByteArray& b) { sent += b; });
    work();
    QCoreApplication::processEvents();
    QObject::disconnect(c);
    return sent;
}

// The unit falls silent and input takes its place: while work runs, one line of input (up to
// and including its LF) arrives at each turn of the event loop, through the transport's own
// line splitter, as a unit would send it in answer to what the tool asks. After the last line
// the link drops, so whatever waits ends at once.
inline void FeedDuring(Connected& unit, QByteArrayView input, const std::function<void()>& work) {
    for (int cmd = 0; cmd < 1000; ++cmd) unit.device.Options().silentCommands.insert(cmd);
    unit.tool->GetSession().Channel().SetTimeoutMs(50);
    qsizetype at = 0;
    QTimer feeder;
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (at >= input.size()) {
            feeder.stop();
            emit unit.device.linkLossRequested();
            return;
        }
        const qsizetype lf = input.indexOf('\n', at);
        const qsizetype end = lf < 0 ? input.size() : lf + 1;
        const QByteArray part = WithCrcs(input.sliced(at, end - at).toByteArray());
        at = end;
        emit unit.device.send(part);
    });
    feeder.start();
    work();
    // Input left when the work ended early still arrives, at an idle session.
    while (feeder.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents();
}

}  // namespace corvex::fuzz
