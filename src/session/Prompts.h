#pragma once

#include <QString>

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
};

}  // namespace corvex
