#include "voice/VoiceRecorder.h"

#include "link/Frame.h"
#include "protocol/FrameFields.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {
namespace {

// Size of the recording into the controls: a number a recorder can report, or unknown ("?"),
// when Play and Delete stay off.
void SetSize(VoiceRecorder::Controls& c, std::optional<qint64> bytes) {
    using Size = VoiceRecorder::Controls::Size;
    c.recordingMayExist = true;
    if (bytes) {
        c.size = Size::Bytes;
        c.bytes = *bytes;
        c.sizeText = QString::number(*bytes) + QStringLiteral(" bytes");
    } else {
        c.size = Size::Unknown;
        c.bytes = 0;
        c.sizeText = QStringLiteral("?");
        c.playEnabled = false;
        c.deleteEnabled = false;
    }
}

void ClearSize(VoiceRecorder::Controls& c) {
    c.size = VoiceRecorder::Controls::Size::None;
    c.bytes = 0;
    c.sizeText.clear();
}

}  // namespace

std::optional<qint64> VoiceRecorder::ParseSize(const FrameFields& f, int i) {
    if (!f.Has(i)) return std::nullopt;
    // The CRC trailer of a unit that ends its line there is not part of the number.
    QByteArray t = f.Raw(i);
    const qsizetype star = t.indexOf('*');
    if (star >= 0) t.truncate(star);
    const std::optional<qint64> v = ParseDecimal(TrimLine(t));
    if (!v || *v < 0 || *v >= (qint64(1) << 31)) return std::nullopt;
    return v;
}

VoiceRecorder::VoiceRecorder(Session& session, QObject* parent) : QObject(parent), session_(session) {
    session_.GetDispatcher().Register(kStatusReport, [this](const FrameFields& f) { HandleStatus(f); });
    // Firmware 4 and later send the settings in the dump, which says nothing of the recorder:
    // its state is asked for right after, or the buttons would wait for a "Read from device".
    session_.AddConnectStep(Session::kSetupStep + 1, [this] {
        if (!session_.Identity().CurrentGating().voiceFile || !session_.Identity().GetVersions().FwAtLeast(4.0)) return;
        ResetControls();
        QueryStatus();
    });
}

const Texts& VoiceRecorder::GetTexts() const { return session_.GetTexts(); }

void VoiceRecorder::Set(const Controls& c) {
    if (c == c_) return;
    c_ = c;
    emit controlsChanged();
}

bool VoiceRecorder::Send(const char* args) {
    CommandChannel& ch = session_.Channel();
    return ch.SendRequest(ch.BuildRequest(kCommand, QByteArrayView(args)), 0);
}

bool VoiceRecorder::QueryStatus(quint16 requiredReply) {
    CommandChannel& ch = session_.Channel();
    return ch.SendRequest(ch.BuildRequest(kStatusQuery), requiredReply);
}

bool VoiceRecorder::StartRecordingBtnClick() {
    // Play is enabled exactly when a recording exists: a new one replaces it.
    if ((c_.playEnabled || c_.recordingMayExist) && !session_.GetPrompts().Confirm(session_.Tx(70))) return false;
    if (!Send(kStartRecording)) return false;
    Controls c = c_;
    ClearSize(c);
    c.recordingMayExist = false;
    c.playEnabled = false;
    c.deleteEnabled = false;
    c.running = Running::Recording;
    c.stopEnabled = true;
    c.startEnabled = false;
    c.startVisible = false;
    c.recordingShown = true;
    Set(c);
    return true;
}

bool VoiceRecorder::PlayRecordBtnClick() {
    if (!Send(kStartPlayback)) return false;
    Controls c = c_;
    c.startEnabled = false;
    c.playEnabled = false;
    c.deleteEnabled = false;
    c.running = Running::Playback;
    c.stopEnabled = true;
    Set(c);
    return true;
}

void VoiceRecorder::StopRecPlayBtnClick() {
    const Running running = c_.running;
    Controls c = c_;
    c.stopEnabled = false;
    c.startEnabled = true;
    c.startVisible = true;
    c.playEnabled = true;
    c.deleteEnabled = true;
    c.recordingShown = false;
    c.running = Running::None;
    Set(c);
    if (running == Running::Playback)
        Send(kStopPlayback);
    else if (running == Running::Recording)
        Send(kStopRecording);
}

bool VoiceRecorder::DelRecordBtnClick() {
    if (!session_.GetPrompts().Confirm(session_.Tx(71))) return false;
    if (!Send(kDelete)) return false;
    Controls c = c_;
    c.deleteEnabled = false;
    c.playEnabled = false;
    c.recordingMayExist = false;
    ClearSize(c);
    Set(c);
    return true;
}

void VoiceRecorder::ResetControls() {
    Controls c = c_;
    c.playEnabled = false;
    c.deleteEnabled = false;
    c.startEnabled = false;
    c.stopEnabled = false;
    c.startVisible = true;
    c.recordingMayExist = false;
    ClearSize(c);
    c.recordingShown = false;
    Set(c);
}

void VoiceRecorder::HandleStatus(const FrameFields& f) {
    const QString s = f.Has(2) ? f.Text(2) : QString();
    if (s.isEmpty()) return;
    emit statusReported(s);
    Controls c = c_;
    if (s.contains(QLatin1String("ERROR"))) {
        ResetControls();
        return;
    }
    if (s.contains(QLatin1String("+CREC: 0"))) {
        // Recording or playback has ended.
        c.playEnabled = true;
        c.deleteEnabled = true;
        c.startEnabled = true;
        c.startVisible = true;
        c.stopEnabled = false;
        c.recordingShown = false;
    } else if (s == QLatin1String("+CREC: 2")) {
        // A recording has been completed; piece 6 is its size.
        c.playEnabled = true;
        c.deleteEnabled = true;
        c.startEnabled = true;
        c.startVisible = true;
        c.recordingShown = false;
        SetSize(c, ParseSize(f, 6));
    } else if (s == QLatin1String("+CREC: 7")) {
        // Recording information: piece 3 the number of recordings, piece 4 the size.
        const int n = f.Count() < 4 ? 0 : f.NumberOr(3, 0);
        c.playEnabled = n > 0;
        c.deleteEnabled = n > 0;
        c.startEnabled = true;
        c.startVisible = true;
        c.recordingShown = false;
        if (n < 1 || f.Count() < 5) {
            ClearSize(c);
            c.recordingMayExist = false;
            c.size = Controls::Size::NoFile;
            c.sizeText = QStringLiteral("no file");
        } else {
            SetSize(c, ParseSize(f, 4));
        }
    } else {
        return;
    }
    Set(c);
}

}  // namespace corvex
