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
    void Error(const QString& text) override { errors.append(text); }
    void Information(const QString& text) override { infos.append(text); }
    void Warning(const QString& text) override { warnings.append(text); }

    std::deque<bool> answers;
    bool defaultAnswer = true;
    QStringList questions, errors, infos, warnings;
};

}  // namespace corvex::test
