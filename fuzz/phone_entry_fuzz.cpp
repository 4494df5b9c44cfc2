// The number-list entry and the code page: whatever a unit puts in a list piece.
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "numbers/TPhoneSettings.h"
#include "protocol/FrameFields.h"

using namespace corvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    // The gate turns ':' and '.' into '|' before parsing, so a seed such as "7:0888.65535" passes
    // when that form parses without a FrameError.
    fuzz::WriteSeeds({"0|+359888123456|12345", "499||0", "7:0888.65535", "12|00359\xe0\xff|16383"},
                     [](const QByteArray& s) {
                         try {
                             (void)TPhoneSettings(QByteArray(s).replace(':', '|').replace('.', '|'));
                             return true;
                         } catch (const FrameError&) {
                             return false;
                         }
                     });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray entry(reinterpret_cast<const char*>(data), qsizetype(size));
    // Each input is tried as it is and with ':' and '.' made into '|'. The second form copies
    // first, because replace changes its array in place.
    for (QByteArray form : {entry, QByteArray(entry).replace(':', '|').replace('.', '|')}) {
        try {
            const TPhoneSettings s(form);
            // A parsed entry must name a slot from 1 to kSlots. Every other getter is then read,
            // so a sanitizer sees any bad read.
            if (s.Slot() < 1 || s.Slot() > TPhoneSettings::kSlots) __builtin_trap();
            (void)(s.IncomingCall() + s.ActionIn1() + s.ActionIn2() + s.ActionIn3() + s.ActionIn4() + s.SmsOut1() +
                   s.SmsOut2() + s.SmsOut3());
        } catch (const FrameError&) {
        }
    }
    return 0;
}
