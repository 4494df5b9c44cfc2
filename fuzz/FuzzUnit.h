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
        QByteArray part = input.sliced(at, end - at).toByteArray();
        at = end;
        // A line that ends in "*!" instead of a CRC gets a valid one: frames the fuzzer made up
        // get past the CRC check.
        const QByteArray body = part.trimmed();
        if (body.endsWith("*!")) part = AppendCrc(body.chopped(2)) + part.sliced(part.lastIndexOf('!') + 1);
        emit unit.device.send(part);
    });
    feeder.start();
    work();
    // Input left when the work ended early still arrives, at an idle session.
    while (feeder.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents();
}

}  // namespace corvex::fuzz
