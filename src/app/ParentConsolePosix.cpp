#include "app/ParentConsole.h"

namespace corvex {

// A program started from a terminal writes to it whatever kind of program it is.
void ParentConsole::Attach() {}

}  // namespace corvex
