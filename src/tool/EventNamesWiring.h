#pragma once

namespace corvex {

class EventsMT;
class InOutGroups;

// The event descriptions name inputs and outputs as the configuration does: the model asks the
// in/out settings for the names at display time and repaints when one is renamed.
void WireEventNames(EventsMT& events, InOutGroups& inOut);

}  // namespace corvex
