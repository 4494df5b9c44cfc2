#pragma once

class QObject;

namespace corvex {

class Texts;
struct Gating;

// The one place where the firmware and hardware versions reach the window: visibility of every
// version-dependent control, the captions, hints and ranges that depend on the version, the
// events page and the output trigger lists. Controls are found by name; missing ones are
// skipped, so controls added later follow without a change here.
class GatingApplier {
public:
    static void Apply(QObject* root, const Gating& gating, const Texts& texts);
    // The version-dependent texts only; the language change needs them too.
    static void ApplyTexts(QObject* root, const Gating& gating, const Texts& texts);
};

}  // namespace corvex
