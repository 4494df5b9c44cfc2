#pragma once

namespace corvex {

// Windows starts a windowed program without a console: what it prints reaches nobody unless it
// attaches to the console of the program that started it (the command prompt it was typed in).
class ParentConsole {
public:
    // Standard output and error that go nowhere go to the parent's console, if it has one; a
    // pipe or a file they already go to stays as it is. Nothing elsewhere.
    static void Attach();
};

}  // namespace corvex
