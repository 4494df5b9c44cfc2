#pragma once

#include <QString>

namespace corvex {

// The folder "QVTool_INI" the desktop program keeps its settings in, for the tools that run
// without its window (the firmware keys are read from there).
class IniFolder {
public:
    static QString Path();

private:
    static QString Choose();
};

}  // namespace corvex
