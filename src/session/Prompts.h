#pragma once

#include <QString>
#include <QStringList>

namespace corvex {

// Everything the user confirms or is told. The window shows message boxes, the command-line
// tool answers from its flags, tests script the answers.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual bool Confirm(const QString& text) = 0;  // Yes / No
    virtual void Error(const QString& text) = 0;
    virtual void Information(const QString& text) = 0;
    virtual void Warning(const QString& text) = 0;
    // One of several answers, given as the buttons' texts; the index of the one taken. The last
    // answer changes nothing and is what closing the box means. Where no box of its own is
    // shown, Yes is the first answer and No the last.
    virtual int Choose(const QString& text, const QStringList& answers) {
        return Confirm(text) ? 0 : int(answers.size()) - 1;
    }
};

}  // namespace corvex
