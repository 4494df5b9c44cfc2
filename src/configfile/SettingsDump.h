#pragma once

#include <QByteArray>
#include <QObject>

#include <optional>

namespace corvex {

class FrameFields;
class Session;

// The whole configuration of a unit of firmware 4 and later in one stream: request 16 with "F"
// and 500 for the first block, "N" for each next one, "D" to end; each reply 15 carries one
// block between STX and ETX, in which 0x1E stands for "$" and 0x1F for ",". An empty block
// ends the stream. The frames rebuilt from the blocks are replayed like a configuration file.
class SettingsDump : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kRequest = 16;
    static constexpr quint16 kReply = 15;
    // A unit that never sends the empty block would keep the read going forever.
    static constexpr int kMaxBlocks = 20000;

    explicit SettingsDump(Session& session, QObject* parent = nullptr);

    // Collects and applies the dump. True when every request was answered and every block was
    // well formed; what was collected is applied whenever the last request was answered.
    bool Read();

    // The text of one block, decoded; nullopt when the STX or the ETX is missing.
    static std::optional<QByteArray> DecodeBlock(QByteArrayView piece);
    // The collected stream as frames, one per line.
    static QList<QByteArray> SplitFrames(const QByteArray& buffer);

    bool Collecting() const { return collecting_; }

private:
    void OnBlock(const FrameFields& f);

    Session& session_;
    QByteArray buffer_;
    bool collecting_ = false;
    bool blockError_ = false;
    int blocks_ = 0;
};

}  // namespace corvex
