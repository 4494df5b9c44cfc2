#include "cli/CliInterrupt.h"

#include <cstdio>

#include "cli/CliCommand.h"
#include "cli/CliConsole.h"
#include "session/Operation.h"
#include "session/Session.h"

namespace corvex {

namespace {
// Set per thread: the run over many units has its own, and so may each unit's command.
thread_local std::function<void()> fallback;
}  // namespace

void CliInterrupt::FirstInterrupt(Session& session) {
    if (Operation* op = session.CurrentOperation()) {
        CliErr(QStringLiteral("stopping %1 after the current request (Ctrl+C again quits at once)")
                   .arg(op->Name()));
        op->Cancel();
        return;
    }
    RunFallback();
    CliConsole::QuitNow(130);
}

void CliInterrupt::SetFallback(std::function<void()> handler) {
    fallback = std::move(handler);
}

bool CliInterrupt::RunFallback() {
    if (!fallback) return false;
    const std::function<void()> handler = std::move(fallback);
    fallback = {};
    handler();
    return true;
}

}  // namespace corvex
