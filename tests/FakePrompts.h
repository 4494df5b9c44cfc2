#pragma once

#include <QStringList>

#include <deque>

#include "session/Prompts.h"

namespace corvex::test {

// Records every message and answers questions from a script (default: yes).
class FakePrompts : public Prompts {
public:
    bool Confirm(const QString& text) override {
        questions.append(text);
        if (answers.empty()) return defaultAnswer;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    // From choices when scripted, else Yes is the first answer and No the last.
    int Choose(const QString& text, const QStringList& answers) override {
        if (choices.empty()) return Prompts::Choose(text, answers);
        questions.append(text);
        const int c = choices.front();
        choices.pop_front();
        return c;
    }
    void Error(const QString& text) override { errors.append(text); }
    void Information(const QString& text) override { infos.append(text); }
    void Warning(const QString& text) override { warnings.append(text); }

    std::deque<bool> answers;
    std::deque<int> choices;
    bool defaultAnswer = true;
    QStringList questions, errors, infos, warnings;
};

}  // namespace corvex::test
