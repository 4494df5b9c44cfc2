#pragma once

namespace corvex {

class TQVServMainF;

// The system asking the program to end (SIGTERM and SIGINT on Linux; Ctrl+C, Ctrl+Break and
// closing the console it was started from on Windows) closes the window as its close button
// does: state saved, link closed, unsaved edits discarded.
class TerminationSignals {
public:
    static void Install(TQVServMainF* window);
};

}  // namespace corvex
