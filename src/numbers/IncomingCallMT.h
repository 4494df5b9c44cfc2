#pragma once

#include "numbers/LookupMT.h"

namespace corvex {

// What an incoming call from a number does. The code is a bit set: bit 0 starts a voice
// conversation, bits 1, 2 and 3 toggle outputs 1, 2 and 3. Hardware without output 3 gets
// only the codes 0 to 7.
class IncomingCallMT : public LookupMT {
    Q_OBJECT
public:
    explicit IncomingCallMT(const Texts& texts, QObject* parent = nullptr);

    void Rebuild(bool hasInputs34);
};

}  // namespace corvex
