#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace corvex {

class FrameFields;
class Session;
class Texts;

// The unit's voice recording: record, play, stop and delete (all command 455 with different
// arguments) and the recorder's state reports (command 454). The state of the "Voice file"
// group's controls lives here; the window binds to it.
class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    enum class Running { None, Recording, Playback };

    // StartRecordingBtn, PlayRecordBtn, StopRecPlayBtn, DelRecordBtn, SndFileSizeL and
    // SndRecordingImg.
    struct Controls {
        bool startEnabled = false;
        bool startVisible = true;
        bool playEnabled = false;
        bool stopEnabled = false;
        bool deleteEnabled = false;
        bool recordingShown = false;  // the animated indicator in place of the record button
        QString sizeText;             // "52000 bytes", "no file", "?" or empty (English, as the CLI says it)
        // The same for the window, which says it in the current language.
        enum class Size { None, NoFile, Bytes, Unknown } size = Size::None;
        qint64 bytes = 0;
        // A recording may exist although its size made no sense: Record still asks first.
        bool recordingMayExist = false;
        Running running = Running::None;  // what Stop has to stop

        bool operator==(const Controls&) const = default;
    };

    // Arguments of command 455.
    static constexpr const char* kStartRecording = "1,1";
    static constexpr const char* kStopRecording = "2";
    static constexpr const char* kDelete = "3,1";
    static constexpr const char* kStartPlayback = "4,1";
    static constexpr const char* kStopPlayback = "5";
    static constexpr quint16 kCommand = 455;
    static constexpr quint16 kStatusQuery = 456;
    static constexpr quint16 kStatusReport = 454;

    explicit VoiceRecorder(Session& session, QObject* parent = nullptr);

    const Controls& GetControls() const { return c_; }
    const Texts& GetTexts() const;

    // The buttons. Record and Delete ask first (texts 70 and 71); false when declined or not
    // acknowledged, and the controls stay as they were then.
    bool StartRecordingBtnClick();
    bool PlayRecordBtnClick();
    // Changes the controls before sending and does not look at the outcome.
    void StopRecPlayBtnClick();
    bool DelRecordBtnClick();
    // Everything off until the recorder reports again (before a query, and on its error).
    void ResetControls();
    // Query 456; the unit answers with its state (454) on its own.
    bool QueryStatus(quint16 requiredReply = 0);

    // The state report: piece 2 is the recorder's status text.
    void HandleStatus(const FrameFields& f);

    // A size piece as the unit wrote it, when it is a whole number 0 <= n < 2^31.
    static std::optional<qint64> ParseSize(const FrameFields& f, int i);

    // One command 455; true when acknowledged.
    bool Send(const char* args);

signals:
    void controlsChanged();
    // Every state report, as the recorder wrote it, for the command line.
    void statusReported(const QString& status);

private:
    void Set(const Controls& c);

    Session& session_;
    Controls c_;
};

}  // namespace corvex
