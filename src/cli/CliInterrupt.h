#pragma once

#include <functional>

namespace corvex {

class Session;

// Ctrl+C and SIGTERM (on Windows Ctrl+C, Ctrl+Break and closing the console) in the command line. The first signal cancels the session's running
// operation (it ends between requests and says how far it got) or, when none runs, calls the
// handler a command set (a recording to stop) before quitting with 130; a second signal quits
// at once.
class CliInterrupt {
public:
    static void Install(Session& session);
    // What the first signal does when no operation runs; empty: quit with 130. Each thread has
    // its own (a unit of many runs its command in a thread of its own).
    static void SetFallback(std::function<void()> handler);
    // Runs this thread's fallback once, if it has one.
    static bool RunFallback();
    // A signal arrived since Install (the command may want to stop a wait of its own).
    static bool Interrupted();
    // What the first signal does, run on the session's thread by the platform's handler.
    static void FirstInterrupt(Session& session);
};

}  // namespace corvex
