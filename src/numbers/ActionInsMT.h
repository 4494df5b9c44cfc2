#pragma once

#include "numbers/LookupMT.h"

namespace corvex {

// What the device does towards a number when an input activates: nothing, call, SMS, both.
class ActionInsMT : public LookupMT {
    Q_OBJECT
public:
    explicit ActionInsMT(const Texts& texts, QObject* parent = nullptr);
};

}  // namespace corvex
