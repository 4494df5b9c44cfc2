#pragma once

#include <QList>

class QObject;

namespace corvex {

class Texts;
struct Gating;

// Puts the current language on every control of the window that exists, by object name:
// captions, hints, display patterns, the version-dependent texts and the choice lists.
// Controls that show a state take their caption from it: the Open/Close button from its "tag"
// property (1 while a link is open), output buttons and status indicators from an "active"
// property (true while the indicator shows the active colour).
class LanguageApplier {
public:
    enum class Kind { Caption, Hint, NumberPattern, DateTimePattern, StateCaption, StateHint, Items };

    struct Row {
        const char* name;
        Kind kind;
        int textId;     // the text, or the text while the state is clear
        int setTextId;  // the text while the state is set (state rows); the last text (items)
        const char* property;
    };

    static const QList<Row>& Table();
    static void Apply(QObject* root, const Texts& texts, const Gating& gating);
};

}  // namespace corvex
