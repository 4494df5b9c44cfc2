#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "protocol/Versions.h"

namespace corvex {

class FrameFields;
class Prompts;
class SettingField;
class Texts;

// Every settings group of the "Device Setup" and "In/Out" tabs.
enum class GroupId {
    DeviceName,
    CallDuration,
    CallAttempts,
    AutomaticReport,
    DialingMode,
    PowerSupply,
    AcknowledgeSms,
    MobileNetwork,
    Sound,
    VoiceFileAttachment,
    Input1,
    Input2,
    Input3,
    Input4,
    EN8128,
    Output1,
    Output2,
    Output3,
    OutputTriggers,
    Input1Name,
    Input2Name,
    Input1Restore,
    Input2Restore,
};

inline size_t qHash(GroupId id, size_t seed = 0) noexcept { return ::qHash(int(id), seed); }

// The group as messages and reports name it ("call duration", "input 1").
QString GroupName(GroupId id);
// "call duration, input 1"
QString GroupNames(const QList<GroupId>& ids);

using VersionTest = std::function<bool(const Versions&)>;

// How one value of a write request is written.
struct WireValue {
    enum class As {
        Number,        // unsigned decimal; a selector writes its item's value
        Text,          // code page 1251, as typed
        LatinName,     // commas to blanks, transliterated, the user asked when that changed it
        Flag,          // 1 when checked
        InvertedFlag,  // 0 when checked
        Mask3,         // item index AND 3
        Zero,          // a constant 0 where the unit has no such control
    };
    As as = As::Number;
    SettingField* field = nullptr;
};

// The write request of a group for the devices where `when` holds (always when empty).
struct WriteForm {
    VersionTest when;
    QList<WireValue> values;
    bool trailingComma = false;  // the format itself ends with ","
};

// How one piece of a value report (or replayed write request) is read into a field.
struct PieceRule {
    enum class As {
        Number,    // strict: a piece that is not a number fails the line
        NumberOr,  // the fallback when the piece is missing or not a number
        Text,
        Flag,          // checked when not 0 (strict number)
        InvertedFlag,  // checked when 0 (strict number)
        Byte,          // strict number, low byte
        Mask3Or,       // NumberOr, AND 3
    };
    int piece = 2;
    SettingField* field = nullptr;
    As as = As::Number;
    int fallback = 0;
    // The piece is read only when the line has at least this many pieces (the CRC trailer and
    // the empty piece after a trailing "," count); otherwise `absent` is applied, if any.
    int minPieces = 0;
    std::optional<int> absent;
};

struct ReplyForm {
    VersionTest when;
    QList<PieceRule> pieces;
    // Read every piece before changing anything, so a bad piece changes nothing.
    bool readAllFirst = false;
};

// One group declared once: its command triple (report R, read R + 1, write R + 2), buttons,
// which devices have it, its write forms and its reply forms. Irregular groups add their own
// reply code beside the declaration.
struct SettingsGroup {
    GroupId id = GroupId::DeviceName;
    quint16 report = 0;
    QString readButton;
    QString uploadButton;
    VersionTest available;  // empty: every device
    QList<WriteForm> writeForms;
    QList<ReplyForm> replyForms;
    std::function<void(const FrameFields&)> customReply;

    quint16 ReadCommand() const { return quint16(report + 1); }
    quint16 WriteCommand() const { return quint16(report + 2); }
    bool AvailableOn(const Versions& v) const { return !available || available(v); }
    const WriteForm* WriteFormFor(const Versions& v) const;

    // The values after the message identifier, each preceded by ",", plus the format's own
    // trailing ","; nullopt when the user declined a name's Latin form.
    // asHeld: every text as the unit holds it (a file keeps the unit's words); otherwise as it
    // goes to the unit, a name in Latin letters after the user's yes.
    std::optional<QByteArray> WriteValues(const Versions& v, Prompts& prompts, const Texts& texts,
                                          bool asHeld = false) const;
    // Reply handler; raises FrameError on a missing or malformed piece.
    void ApplyReply(const FrameFields& f, const Versions& v) const;
};

}  // namespace corvex
