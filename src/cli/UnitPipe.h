#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace corvex {

// One output stream of a unit of a run over many: the unit's thread writes to a stdio stream,
// the run reads what arrived on its own thread. onData is called on the thread that opened the
// pipe whenever bytes may be there to read.
class UnitPipe {
public:
    explicit UnitPipe(std::function<void()> onData);
    ~UnitPipe();
    UnitPipe(const UnitPipe&) = delete;
    UnitPipe& operator=(const UnitPipe&) = delete;

    // The writing end for the unit's thread, which closes it when done; nullptr with *error.
    // Line by line (as far as the C library buffers by lines), or every byte at once.
    enum class Buffering { Lines, None };
    std::FILE* Open(Buffering buffering, QString* error);
    // Appends what has arrived, without waiting.
    void Drain(QByteArray& into);
    // After the writing end was closed: appends everything up to the end and closes the pipe.
    void DrainToEnd(QByteArray& into);

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace corvex
