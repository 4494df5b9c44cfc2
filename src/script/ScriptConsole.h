#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvex {

class Session;

// The script console: hand-written protocol lines, each completed with its closing "," and the
// CRC and sent one at a time, waiting for the unit's acknowledgement. A line names its own
// message identifier; the acknowledgement of that identifier counts (ScriptMsgId).
class ScriptConsole : public QObject {
    Q_OBJECT
public:
    explicit ScriptConsole(Session& session, QObject* parent = nullptr);

    struct Prepared {
        QByteArray frame;              // with "," and the CRC trailer
        std::optional<quint16> msgId;  // the line's own identifier, when it names one
    };
    // One editor line as it goes out; nullopt when nothing is left after the comment is cut.
    static std::optional<Prepared> PrepareLine(const QString& line);

    struct Result {
        bool ok = true;
        int sent = 0;      // lines acknowledged
        int total = 0;     // lines that would be sent
        int failedLine = -1;  // editor line (0-based) that was not acknowledged
        QString refusal;      // why nothing was sent: a line the unit would get other than written
    };
    // "Send script to device": texts 309 / 310 through the prompts.
    Result ScriptUploadBtnClick(const QStringList& lines);
    // The same without a word to the user: the caller says what was sent and acknowledged.
    // Not ok with failedLine -1 when another operation runs (nothing sent), or with a refusal
    // when a line holds characters code page 1251 cannot carry (nothing sent either: the unit
    // would get "?" for them).
    Result SendLines(const QStringList& lines);

    // "Save script to file": every editor line in code page 1251 with CR LF. False with the
    // reason (also shown) when the file cannot be written; an existing file is then left as it was.
    bool SaveScript(const QString& path, const QStringList& lines, QString* error = nullptr);

signals:
    void templateNoticesHideRequested();

private:
    Session& session_;
};

}  // namespace corvex
