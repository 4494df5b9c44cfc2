#pragma once

#include <cstdio>

#include "session/Prompts.h"

namespace corvex {

// Prompts of the command-line tool: messages go to stderr; questions take the answer of
// --yes / --no, or ask on the terminal when neither was given.
class CliPrompts : public Prompts {
public:
    enum class Answer { Ask, Yes, No };
    explicit CliPrompts(Answer answer = Answer::Ask) : answer_(answer) {}

    bool Confirm(const QString& text) override;
    void Error(const QString& text) override { Print("error", text); }
    void Information(const QString& text) override { Print("info", text); }
    void Warning(const QString& text) override { Print("warning", text); }

private:
    static void Print(const char* kind, const QString& text);
    Answer answer_;
};

}  // namespace corvex
