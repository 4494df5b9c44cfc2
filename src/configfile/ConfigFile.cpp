/*
 * Reads, checks, applies and writes the unit's configuration text files: lines of the form
 * "$$command,identifier,values" in code page 1251, led by a comment line naming the unit they came
 * from. A load goes ReadText, then Check, where a Checker tests each line against the connected
 * unit's versions and groups. It fills the LoadReport with notes, ignored lines and errors, and
 * gathers Pending frames; only when there is no error and apply is set are the frames fed to the
 * session's dispatcher, with the settings in replay mode. Before the first applied load the unit's
 * values are kept in unitBeforeLoad_, and UploadLoaded or UploadToDevice later send only the
 * groups and phone slots that differ from them. A save builds the same text from the current
 * settings and table (BuildText) and writes it through SafeFile.
 */
#include "configfile/ConfigFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

#include "configfile/LineFeeder.h"
#include "files/SafeFile.h"
#include "i18n/Codec1251.h"
#include "link/CommandChannel.h"
#include "link/Frame.h"
#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "protocol/Gating.h"
#include "session/Operation.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "settings/SettingField.h"
#include "settings/SetupGroups.h"

namespace corvex {
namespace {

// Write commands of the basic slots, three apart: slot 1 is 140, slot 3 is 140 + 3*2 = 146, slot 5
// is 152. Line's "% 3 == 0" test up to 155 also lets 155 through, so Number tells the
// additional-slot write apart by comparing with kAdditionalWrite.
constexpr quint16 kFirstBasicWrite = 140;  // slot n: 140 + 3(n-1)
constexpr quint16 kAdditionalWrite = 155;
constexpr quint16 kDeviceNameWrite = 102;
constexpr int kPulse = 2;  // the output mode whose time counts

// The order of the upload of everything: the name, then the setup page, then the in/out page.
constexpr GroupId kUploadOrder[] = {
    GroupId::DeviceName,    GroupId::CallDuration,  GroupId::CallAttempts,  GroupId::AutomaticReport,
    GroupId::DialingMode,   GroupId::PowerSupply,   GroupId::AcknowledgeSms, GroupId::MobileNetwork,
    GroupId::Sound,         GroupId::VoiceFileAttachment, GroupId::Input1,   GroupId::Input2,
    GroupId::Input3,        GroupId::Input4,        GroupId::Output1,       GroupId::Output2,
    GroupId::Output3,       GroupId::EN8128,        GroupId::OutputTriggers, GroupId::Input1Name,
    GroupId::Input2Name,    GroupId::Input1Restore, GroupId::Input2Restore};

// Both numbers get two decimals, so firmware 4.2 and hardware 3 read "firmware 4.20, hardware
// 3.00".
QString VersionsText(const Versions& v) {
    return QStringLiteral("firmware %1, hardware %2").arg(v.firmware, 0, 'f', 2).arg(v.hardware, 0, 'f', 2);
}

// The unit a file was saved from, by the comment line Save writes first.
std::optional<Versions> HeaderVersions(const QString& line) {
    // Static, so the pattern is built once. It matches the first line BuildText writes ("// Corvex
    // unit: ...; firmware 4.21; hardware 3.00; ..."), accepting "," or ";" after the firmware
    // number, and captures both numbers with an optional fraction.
    static const QRegularExpression re(
        QStringLiteral("^//\\s*Corvex\\b.*\\bfirmware ([0-9]+(?:\\.[0-9]+)?)[,;] hardware ([0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch()) return std::nullopt;
    return Versions{m.captured(1).toDouble(), m.captured(2).toDouble()};
}

// The serial number the first line names ("...; serial CVX0012345; saved ...").
QString HeaderSerial(const QString& line) {
    // The capture ends at the next ";", so a serial with no ";" after it (BuildText writes ";
    // saved" there) gives an empty string.
    static const QRegularExpression re(QStringLiteral("^//\\s*Corvex\\b.*;\\s*serial ([^;]*);"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// A decimal number as a file spells it: an optional sign, digits.
std::optional<qint64> Decimal(const QString& text) {
    // A text holding U+FFFD, the character a decoder leaves for bytes it could not read, is
    // refused even when its Latin-1 form parses.
    const std::optional<qint64> v = ParseDecimal(QByteArrayView(text.toLatin1()));
    if (!v || text.contains(QChar(0xFFFD))) return std::nullopt;
    return v;
}

// A value as a report shows it: a long one by its start and length, not in full.
QString Shown(const QString& value) {
    // Values of up to 60 characters are shown whole; a 100-character value shows its first 40
    // characters, "..." and "(100 characters)".
    constexpr qsizetype kShown = 60;
    if (value.size() <= kShown) return value;
    return QStringLiteral("%1... (%2 characters)").arg(value.left(kShown - 20)).arg(value.size());
}

// "6-9, 12, 15-500"
QString Ranges(QList<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    QStringList out;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        out.append(j == i ? QString::number(numbers[i]) : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[j]));
        i = j + 1;
    }
    return out.join(QStringLiteral(", "));
}

// One checked line waiting to be applied: its file line for the report, its frame in the form
// LineFeeder::AsFrame gives the dispatcher, and its command, which Check tests for the device-name
// write.
struct Pending {
    int lineNo = 0;
    QByteArray frame;  // as the dispatcher gets it
    quint16 cmd = 0;
};

// The checks of one file against the connected unit; nothing changes here.
class Checker {
public:
    // The unit's versions are taken once here, and every availability and form check of the file
    // uses them.
    Checker(Session& session, DeviceSettings& settings, PhoneNumbers& numbers, const ConfigFile::LoadOptions& o,
            ConfigFile::LoadReport& report)
        : session_(session), settings_(settings), numbers_(numbers), options_(o), report_(report),
          unit_(session.Identity().GetVersions()) {}

    // Takes each line of the file in order, numbered from 1; comment lines only feed the header,
    // the serial and the not-read mark.
    void Line(int lineNo, const QString& raw);
    // The file's last line has no line end: a file cut off in the middle of a line (every file
    // the tool saves ends its last line with CR LF).
    void SetOpenLastLine(int lineNo) { openLastLine_ = lineNo; }
    // Runs after the last Line: adds the notes and errors that need the whole file, and may
    // rewrite the automatic-report frame.
    void Finish();
    // The frames in file order. Check applies them only when the report holds no error.
    const QList<Pending>& Apply() const { return apply_; }

private:
    // "name:line" prefix. Finish also uses it to find whether an error already names a line.
    QString Where(int lineNo) const { return QStringLiteral("%1:%2").arg(options_.fileName).arg(lineNo); }
    // Ignored lines are counted but do not stop the load; a Bad line adds no count, but any error
    // in the report stops the whole apply.
    void Ignore(int lineNo, const QString& why) {
        report_.ignored.append(Where(lineNo) + QStringLiteral(": ignored: ") + why);
        ++report_.ignoredCount;
    }
    void Bad(int lineNo, const QString& why) { report_.errors.append(Where(lineNo) + QStringLiteral(": ") + why); }

    // Checks a settings-group line against the form this unit writes and, when it passes, queues
    // its frame; Number does the same for phone-slot lines.
    void Group(int lineNo, quint16 cmd, const QStringList& values, const SettingsGroup& g);
    // The value as it goes to the unit (a number as the check read it), or nullopt when bad.
    std::optional<QString> Value(int lineNo, const WireValue& w, const QString& value, const QStringList& values,
                                 const SettingsGroup& g, int index);
    void Number(int lineNo, quint16 cmd, const QStringList& values);
    std::optional<int> Whole(int lineNo, const QString& what, const QString& value, int lo, int hi);
    // Fewer values than the line takes on the file's last line without a line end.
    bool CutOff(int lineNo, const QString& what, qsizetype given, qsizetype expected);
    // A second line for what an earlier line already set: the same values are ignored, others
    // are a bad value (which of the two is meant?). False when the line goes no further.
    bool Once(int lineNo, const QString& what, QHash<int, std::pair<int, QStringList>>& seen, int key,
              const QStringList& values);

    // The Checker only reads the session, settings and table; all it writes goes to report_ and
    // its own fields.
    Session& session_;
    DeviceSettings& settings_;
    PhoneNumbers& numbers_;
    const ConfigFile::LoadOptions& options_;
    ConfigFile::LoadReport& report_;
    Versions unit_;
    // The versions from the first comment line that matches HeaderVersions; later headers are not
    // looked at.
    std::optional<Versions> header_;
    // Set when the file holds input-name or restore lines this unit does not have, or a one-value
    // Input1 or Input2 line. Finish reads it as "saved before report types" when the file has no
    // header.
    bool pre4Lines_ = false;
    // Reset on every frame line; Group turns a count mismatch into an error when it is set.
    bool lineCut_ = false;  // a "//" comment was cut off the current line  // the file holds lines only units before generation 4 take
    // Frames in file order; Check dispatches them in this order.
    QList<Pending> apply_;
    QSet<GroupId> seen_;
    QHash<int, std::pair<int, QStringList>> groupLines_;  // by group: the line and its values
    QHash<int, std::pair<int, QStringList>> slotLines_;   // by phone slot
    QList<int> absentEmptySlots_;                          // empty slots of the file this unit lacks
    // The number of the last line when the file does not end in a line end, else -1.
    int openLastLine_ = -1;
    int reportTypeLine_ = -1;  // the pending index of the automatic-report line
    // Set for any non-comment line that is the open last line, even one that is later ignored.
    bool openLineIsFrame_ = false;  // the line without a line end is more than a comment
    // Only the first not-read line counts; notRead_ keeps the group names after the mark.
    int notReadLine_ = -1;          // the line that names groups the file's unit did not answer
    QString notRead_;
    // Groups left out because they are unavailable here or written with another value count;
    // Finish names each group once.
    QStringList otherBand_;
};

// A line is trimmed, then taken as a comment, a frame or something to ignore, in that order.
void Checker::Line(int lineNo, const QString& raw) {
    QString line = raw.trimmed();
    if (line.isEmpty()) return;
    // Comment lines never become frames; the header and the not-read mark are each taken from
    // their first occurrence only.
    if (line.startsWith(QLatin1String("//"))) {
        if (!header_) {
            header_ = HeaderVersions(line);
            if (header_ && report_.serial.isEmpty()) report_.serial = HeaderSerial(line);
        }
        if (line.startsWith(ConfigFile::kNotReadMark) && notReadLine_ < 0) {
            notReadLine_ = lineNo;
            notRead_ = line.mid(ConfigFile::kNotReadMark.size()).trimmed();
        }
        return;
    }
    openLineIsFrame_ = openLineIsFrame_ || lineNo == openLastLine_;
    // Everything after the first "//" is dropped, so a value holding "//" cannot come through;
    // BuildText leaves such values out for that reason.
    const qsizetype comment = line.indexOf(QLatin1String("//"));
    lineCut_ = comment >= 0;
    if (lineCut_) line = line.left(comment).trimmed();
    if (!line.startsWith(QLatin1String("$$"))) return Ignore(lineNo, QStringLiteral("not a frame"));
    // Example: "$$146,0,+3712345,1,0,0,0,0,0,0,0," gives the command 146, the identifier 0 and ten
    // values, the last one empty from the closing comma.
    QStringList pieces = line.mid(2).split(QLatin1Char(','));
    if (pieces.size() < 2) return Ignore(lineNo, QStringLiteral("a frame needs a command and a message identifier"));
    const std::optional<qint64> cmd = Decimal(pieces[0]);
    if (!cmd || *cmd < 0 || *cmd > 0xFFFF) return Ignore(lineNo, QStringLiteral("the command is not a number"));
    // The identifier is only range-checked; every frame built here carries 0 in its place.
    const std::optional<qint64> id = Decimal(pieces[1]);
    if (!id || *id < 0 || *id > 0xFFFF)
        return Ignore(lineNo, QStringLiteral("the message identifier is not a number"));
    const QStringList values = pieces.mid(2);

    // The name is reported even when it is applied. Without withName the line ends here and counts
    // as ignored; with it, the line goes on to the group lookup below.
    if (*cmd == kDeviceNameWrite) {
        const QString name = values.value(0);
        report_.deviceName = name;
        if (!options_.withName) {
            report_.notes.append(QStringLiteral("device name in the file: %1 (not applied)").arg(Shown(name)));
            ++report_.ignoredCount;
            return;
        }
    }
    if (*cmd >= kFirstBasicWrite && *cmd <= kAdditionalWrite && (*cmd - kFirstBasicWrite) % 3 == 0)
        return Number(lineNo, quint16(*cmd), values);
    // The first group whose write command matches takes the line.
    for (const SettingsGroup& g : settings_.Groups())
        if (g.WriteCommand() == *cmd) return Group(lineNo, quint16(*cmd), values, g);
    Ignore(lineNo, QStringLiteral("command %1 is not a configuration line").arg(*cmd));
}

// Only the open last line can be cut off, and only when it has fewer values than expected. True
// means the error is in the report and the caller stops there.
bool Checker::CutOff(int lineNo, const QString& what, qsizetype given, qsizetype expected) {
    if (lineNo != openLastLine_ || given >= expected) return false;
    Bad(lineNo, QStringLiteral("%1: the file ends inside this line (no line end after %2 of its %3 values): the file "
                               "is cut off")
                    .arg(what)
                    .arg(given)
                    .arg(expected));
    return true;
}

// The key is a group id or a slot. Callers pass the values as they will be sent, so " 5" and "5"
// on two lines count as the same and that line is only ignored.
bool Checker::Once(int lineNo, const QString& what, QHash<int, std::pair<int, QStringList>>& seen, int key,
                   const QStringList& values) {
    const auto it = seen.constFind(key);
    if (it == seen.cend()) {
        seen.insert(key, {lineNo, values});
        return true;
    }
    if (it->second == values)
        Ignore(lineNo, QStringLiteral("%1 is on line %2 already, with the same values").arg(what).arg(it->first));
    else
        Bad(lineNo, QStringLiteral("%1 is on line %2 already, with other values: which one is meant?").arg(what).arg(it->first));
    return false;
}

// The value is trimmed first: " 7" within 0..15 gives 7, "16" is reported as outside 0..15, and
// "x" as not a number.
std::optional<int> Checker::Whole(int lineNo, const QString& what, const QString& value, int lo, int hi) {
    const std::optional<qint64> v = Decimal(value.trimmed());
    if (!v) {
        Bad(lineNo, QStringLiteral("%1: \"%2\" is not a number").arg(what, Shown(value)));
        return std::nullopt;
    }
    if (*v < lo || *v > hi) {
        Bad(lineNo, QStringLiteral("%1: %2 is outside %3..%4").arg(what).arg(*v).arg(lo).arg(hi));
        return std::nullopt;
    }
    return int(*v);
}

void Checker::Number(int lineNo, quint16 cmd, const QStringList& in) {
    QStringList values = in;
    // The closing comma of a saved line gives an empty last value: ten values ending in "" become
    // nine.
    if (!values.isEmpty() && values.last().isEmpty()) values.removeLast();  // the closing ","
    const bool basic = cmd != kAdditionalWrite;
    // Example: command 149 gives (149 - 140) / 3 + 1 = 4. The additional write gives 0 here, and
    // its slot comes from the index value below.
    const int slotOfLine = basic ? (cmd - kFirstBasicWrite) / 3 + 1 : 0;
    const QString what = basic ? QStringLiteral("phone slot %1").arg(slotOfLine) : QStringLiteral("phone slot");
    // A basic slot's line has 9 values, or 6 from firmware without inputs 3 and 4.
    if (CutOff(lineNo, what, values.size(), basic ? (values.size() <= 6 ? 6 : 9) : 3)) return;
    if (basic ? values.size() != 6 && values.size() != 9 : values.size() != 3)
        return Bad(lineNo, QStringLiteral("%1: %2 values where the line has %3")
                               .arg(what)
                               .arg(values.size())
                               .arg(basic ? QStringLiteral("9") : QStringLiteral("3")));
    // The number goes to the unit exactly as the file spells it; it is not trimmed.
    const QString number = values[0];
    if (number.size() > NumbersMT::kNumberLength || !PhoneNumbers::ValidNumberChars(number))
        return Bad(lineNo, QStringLiteral("%1: \"%2\" must be at most 19 digits or \"+\"").arg(what, Shown(number)));
    // What goes to the unit is what was checked: every number as it was read.
    QStringList sent{number};
    // The incoming-call value must be 0..15.
    const std::optional<int> incoming = Whole(lineNo, what + QStringLiteral(" incoming call"), values[1], 0, 15);
    if (!incoming) return;
    sent.append(QString::number(*incoming));
    int slot = slotOfLine;
    if (basic) {
        // Values 2 onward: indexes 4, 5 and 8 are SMS flags (0 or 1) and the others are input
        // actions (0..3). A six-value line stops at index 5.
        for (int i = 2; i < values.size(); ++i) {
            const bool sms = i == 4 || i == 5 || i == 8;
            const std::optional<int> v = Whole(
                lineNo, what + (sms ? QStringLiteral(" output SMS") : QStringLiteral(" input action")), values[i], 0, sms ? 1 : 3);
            if (!v) return;
            sent.append(QString::number(*v));
        }
    } else {
        // Index 1 is the first slot after the basic ones, so the slot is the index plus
        // kBasicSlots.
        const std::optional<int> index = Whole(lineNo, what + QStringLiteral(" index"), values[2], 1,
                                               NumbersMT::kMaxSlots - NumbersMT::kBasicSlots);
        if (!index) return;
        slot = *index + NumbersMT::kBasicSlots;
        sent.append(QString::number(*index));
    }
    // A slot missing from this unit's table loses nothing when it is empty; it is counted and
    // named once, in Finish, through absentEmptySlots_.
    if (numbers_.Model().RowOfSlot(slot) < 0) {
        // A 4.21 file holds every slot; the empty ones lose nothing and are said once.
        if (number.isEmpty()) {
            absentEmptySlots_.append(slot);
            ++report_.ignoredCount;
            return;
        }
        return Ignore(lineNo, QStringLiteral("phone slot %1 holds the number %2, but this unit has phone slots 1-%3 "
                                             "only: the number is not applied")
                                  .arg(slot)
                                  .arg(number)
                                  .arg(numbers_.Model().Count()));
    }
    // The same slot twice: the second line is ignored when its values are equal, and is an error
    // when they differ.
    if (!Once(lineNo, QStringLiteral("phone slot %1").arg(slot), slotLines_, slot, sent)) return;
    // The frame is rebuilt from the checked values with identifier 0, each value in code page
    // 1251, so a six-value line is sent with six values.
    QByteArray frame = "$$" + QByteArray::number(cmd) + ",0";
    for (const QString& v : sent) frame += ',' + cp1251::Encode(v);
    apply_.append({lineNo, LineFeeder::AsFrame(frame), cmd});
}

// Checks one value by its wire kind and returns the text that goes into the frame, with a number
// in its plain decimal form.
std::optional<QString> Checker::Value(int lineNo, const WireValue& w, const QString& value, const QStringList& values,
                                     const SettingsGroup& g, int index) {
    const QString what = GroupName(g.id) + (w.field ? QStringLiteral(" (%1)").arg(w.field->ControlName()) : QString());
    const auto number = [&](std::optional<int> n) { return n ? std::optional<QString>(QString::number(*n)) : std::nullopt; };
    switch (w.as) {
        case WireValue::As::Text:
        case WireValue::As::LatinName: {
            // The same check as a text typed into the window or given in a JSON upload.
            const QString why = value == w.field->TextValue() ? QString() : w.field->CheckUserText(value);
            if (!why.isEmpty()) {
                Bad(lineNo, QStringLiteral("%1: \"%2\" %3").arg(what, Shown(value), why));
                return std::nullopt;
            }
            return value;
        }
        case WireValue::As::Flag:
        case WireValue::As::InvertedFlag:
            // Flags take 0 or 1. Zero takes any 16-bit value.
            return number(Whole(lineNo, what, value, 0, 1));
        case WireValue::As::Zero:
            return number(Whole(lineNo, what, value, 0, 0xFFFF));
        case WireValue::As::Number:
        case WireValue::As::Mask3: {
            // The value must fit in an int before any field check is made.
            const std::optional<qint64> v = Decimal(value.trimmed());
            if (!v || *v < INT_MIN || *v > INT_MAX) {
                Bad(lineNo, QStringLiteral("%1: \"%2\" is not a number").arg(what, Shown(value)));
                return std::nullopt;
            }
            const int n = int(*v);
            const QString sent = QString::number(n);
            // A value equal to the unit's own passes without the checks below.
            if (n == w.field->Value()) return sent;  // what the unit holds goes back as it is
            // The mode rule sets the time of an output that is not "Pulse" to 0.
            for (const InOutGroups::Output& o : settings_.InOut().Outputs())
                if (o.time == w.field && n == 0 && index > 0 &&
                    Decimal(values.value(index - 1).trimmed()) != std::optional<qint64>(kPulse))
                    return sent;
            // For the power-supply filter, values 1..4 are refused with text 335; 0 and 5 or more
            // go on to the field's own check.
            if (w.field == settings_.Setup().PowerSupplyFilterSE && n > 0 && n < 5) {
                Bad(lineNo, session_.Tx(335));
                return std::nullopt;
            }
            const QString why = w.field->CheckUserValue(n);
            if (!why.isEmpty()) {
                Bad(lineNo, QStringLiteral("%1: %2").arg(what, why));
                return std::nullopt;
            }
            return sent;
        }
    }
    // Any other kind is sent unchanged.
    return value;
}

void Checker::Group(int lineNo, quint16 cmd, const QStringList& in, const SettingsGroup& g) {
    // A group this unit lacks is ignored and listed as another firmware band. The input-name and
    // restore groups also mark the file as holding pre-generation-4 lines.
    if (!g.AvailableOn(unit_)) {
        if (g.id == GroupId::Input1Name || g.id == GroupId::Input2Name || g.id == GroupId::Input1Restore ||
            g.id == GroupId::Input2Restore)
            pre4Lines_ = true;
        otherBand_.append(GroupName(g.id));
        return Ignore(lineNo, QStringLiteral("%1 (command %2) is not on this unit (%3)")
                                  .arg(GroupName(g.id))
                                  .arg(cmd)
                                  .arg(VersionsText(unit_)));
    }
    const WriteForm* form = g.WriteFormFor(unit_);
    if (!form) return Ignore(lineNo, QStringLiteral("%1 is not written on this unit").arg(GroupName(g.id)));
    QStringList values = in;
    const int expected = int(form->values.size());
    // A closing comma is dropped only when that makes the count exact.
    if (values.size() == expected + 1 && values.last().isEmpty()) values.removeLast();
    if (CutOff(lineNo, GroupName(g.id), values.size(), expected)) return;
    // When a "//" cut the line, a wrong count is an error, not another band, because the values
    // after the comment are lost.
    if (values.size() != expected && lineCut_)
        return Bad(lineNo, QStringLiteral("%1: a \"//\" inside the line starts a comment: the values after it are "
                                          "lost")
                               .arg(GroupName(g.id)));
    if (values.size() != expected) {
        // Another firmware band writes this group with other values.
        if (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
        // A one-value Input1 or Input2 line is taken as a pre-generation-4 line.
        if ((g.id == GroupId::Input1 || g.id == GroupId::Input2) && values.size() == 1) pre4Lines_ = true;
        otherBand_.append(GroupName(g.id));
        return Ignore(lineNo, QStringLiteral("%1 has %2 values where this unit (%3) takes %4: written for another "
                                             "firmware band, not applied")
                                  .arg(GroupName(g.id))
                                  .arg(values.size())
                                  .arg(VersionsText(unit_))
                                  .arg(expected));
    }
    // The frame carries the values exactly as they were checked: " 5" was read as 5 and goes as 5.
    QStringList sent;
    bool ok = true;
    // Every value is checked even after a failure, so each bad value of the line is reported, not
    // only the first.
    for (int i = 0; i < expected; ++i) {
        const std::optional<QString> v = Value(lineNo, form->values[i], values[i], values, g, i);
        ok = v.has_value() && ok;
        if (v) sent.append(*v);
    }
    if (!ok) return;
    if (!Once(lineNo, GroupName(g.id), groupLines_, int(g.id), sent)) return;
    seen_.insert(g.id);
    QByteArray frame = "$$" + QByteArray::number(cmd) + ",0";
    for (const QString& v : sent) frame += ',' + cp1251::Encode(v);
    // Taken before the append, so it is the index this frame gets in apply_.
    if (g.id == GroupId::AutomaticReport) reportTypeLine_ = int(apply_.size());
    apply_.append({lineNo, LineFeeder::AsFrame(frame), cmd});
}

// Compares the header's unit with this one: the generation-4 flag, the report-type flag and inputs
// 3 and 4.
void Checker::Finish() {
    const Gating unitGating = Gating::Compute(unit_);
    std::optional<Versions> file = header_;
    if (header_ && (Gating::Compute(*header_).generation4 != unitGating.generation4 ||
                    Gating::Compute(*header_).reportType != unitGating.reportType ||
                    header_->HasInputs34() != unit_.HasInputs34()))
        report_.notes.append(QStringLiteral("the file was saved from a unit of %1; this unit has %2")
                                 .arg(VersionsText(*header_), VersionsText(unit_)));
    // A type saved before report types existed is only the placeholder the line always carries.
    const bool typeFromFile = file ? Gating::Compute(*file).reportType : !pre4Lines_;
    // The frame is split at commas and fields 0 to 2 are kept (command, identifier, period).
    // Period "0" adds ",0,"; with the unit's type at 0 it adds ",1,"; otherwise only a comma
    // follows the period. Example: period 24 with the unit's type 0 gives "...,0,24,1,".
    if (reportTypeLine_ >= 0 && unitGating.reportType && !typeFromFile) {
        // Before report types a period of 0 was "off" and any other an SMS report (as the
        // unit's event log names it): the pair sent is one the window itself would make.
        Pending& p = apply_[reportTypeLine_];
        QList<QByteArray> pieces = p.frame.split(',');
        const QByteArray hours = pieces.value(2);
        const int typeNow = settings_.Setup().ReportTypeGB->WireValue();
        QString said;
        if (hours == "0") {
            p.frame = pieces.mid(0, 3).join(',') + ",0,";
            said = QStringLiteral("the file's period 0 means no report: the report type becomes Off");
        } else if (typeNow == 0) {
            p.frame = pieces.mid(0, 3).join(',') + ",1,";
            said = QStringLiteral("the file's report every %1 hours was an SMS report: the report type becomes SMS")
                       .arg(QString::fromLatin1(hours));
        } else {
            p.frame = pieces.mid(0, 3).join(',') + ',';
            said = QStringLiteral("the report type stays as the unit has it");
        }
        report_.notes.append(QStringLiteral("%1: the file was saved before report types existed; %2")
                                 .arg(Where(p.lineNo), said));
    }
    // Whatever that line looks like, its end is lost: "$$381,1,2" may have been "...,25".
    if (openLineIsFrame_ && report_.errors.filter(Where(openLastLine_) + QLatin1Char(':')).isEmpty())
        Bad(openLastLine_, QStringLiteral("the file ends inside this line (it has no line end): the file is cut off"));
    // With allowMissing the file's gaps are a note and the unit keeps its values; without it the
    // gaps are an error that stops the whole apply.
    if (notReadLine_ >= 0) {
        if (options_.allowMissing)
            report_.notes.append(QStringLiteral("%1: not in the file, its unit did not answer them: %2; this unit keeps "
                                                "its own values there")
                                     .arg(Where(notReadLine_), notRead_));
        else
            Bad(notReadLine_, QStringLiteral("the file is not a complete backup: its unit did not answer %1; apply "
                                             "what it holds only on purpose (allow missing groups)")
                                  .arg(notRead_));
    }
    // Example: a file holding all 500 slots, loaded on a unit with 5, gives one note naming slots
    // "6-500".
    if (!absentEmptySlots_.isEmpty())
        report_.notes.append(QStringLiteral("ignored: phone slots %1 of the file are empty and not on this unit (it "
                                            "has slots 1-%2); nothing is lost")
                                 .arg(Ranges(absentEmptySlots_))
                                 .arg(numbers_.Model().Count()));
    if (!otherBand_.isEmpty()) {
        // A group can be on several lines, so each name is listed once.
        otherBand_.removeDuplicates();
        report_.notes.append(QStringLiteral("not applied, written for another firmware band: %1")
                                 .arg(otherBand_.join(QStringLiteral(", "))));
    }
}

}  // namespace

// Example: "1 line applied, 3 ignored".
QString ConfigFile::LoadReport::Summary() const {
    return QStringLiteral("%1 %2 applied, %3 ignored")
        .arg(applied)
        .arg(applied == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(ignoredCount);
}

// Notes first, then ignored lines, then errors with their count, then any refusal, and the summary
// last.
QStringList ConfigFile::LoadReport::Lines() const {
    QStringList out = notes;
    out += ignored;
    out += errors;
    // Check returns before dispatching whenever there is an error, so nothing was applied.
    if (!errors.isEmpty())
        out.append(QStringLiteral("nothing was applied: %1 bad %2")
                       .arg(errors.size())
                       .arg(errors.size() == 1 ? QStringLiteral("value") : QStringLiteral("values")));
    if (!refusal.isEmpty()) out.append(refusal);
    out.append(Summary());
    return out;
}

// BuildText writes this as the file's second line when groups are missing; Checker::Line looks for
// the same prefix.
const QString ConfigFile::kNotReadMark = QStringLiteral("// not read from the unit:");

ConfigFile::ConfigFile(Session& session, DeviceSettings& settings, PhoneNumbers& numbers, QObject* parent)
    : QObject(parent), session_(session), settings_(settings), numbers_(numbers) {
    // What the tool knew of the unit before a load is history once the unit was read or written
    // another way, or the link changed.
    connect(&settings_, &DeviceSettings::templateNoticesHideRequested, this, &ConfigFile::ForgetLoad);
    connect(&numbers_, &PhoneNumbers::templateNoticesHideRequested, this, &ConfigFile::ForgetLoad);
    connect(&session_, &Session::linkStateChanged, this, &ConfigFile::ForgetLoad);
    connect(&session_.Channel(), &CommandChannel::factoryResetFinished, this, &ConfigFile::ForgetLoad);
}

// Builds the whole file in memory in code page 1251, each line ending in CR LF. The first line is
// the header comment and the second, when groups are missing, the not-read mark.
void ConfigFile::BuildText(QByteArray* text, const QList<GroupId>& missing) {
    const DeviceIdentity& id = session_.Identity();
    const Versions v = id.GetVersions();
    const Gating& gating = id.CurrentGating();
    QBuffer out(text);
    out.open(QIODevice::WriteOnly);
    // The unit the file comes from; a reader skips the comment.
    out.write(cp1251::Encode(QStringLiteral("// Corvex unit: %1; firmware %2; hardware %3; serial %4; saved %5")
                                 .arg(id.IdentityText().simplified().remove(QLatin1String("//")))
                                 .arg(v.firmware, 0, 'f', 2)
                                 .arg(v.hardware, 0, 'f', 2)
                                 .arg(id.SerialNumber().simplified())
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))) +
              "\r\n");
    if (!missing.isEmpty()) {
        QStringList named;
        for (GroupId g : missing)
            named.append(QStringLiteral("%1 (%2)").arg(GroupName(g)).arg(settings_.Group(g).WriteCommand()));
        out.write(cp1251::Encode(kNotReadMark + QLatin1Char(' ') + named.join(QStringLiteral(", "))) + "\r\n");
    }
    QStringList uncarried;
    // Skips missing groups. A group with a text field holding the comment start is left out whole
    // and named in the warning at the end; any other group is written by settings_.BuildWriteLine.
    const auto group = [this, &out, &v, &uncarried, &missing](GroupId g) {
        if (missing.contains(g)) return;
        // A value with "//" would be cut at it when read back.
        if (const WriteForm* form = settings_.Group(g).WriteFormFor(v))
            for (const WireValue& w : form->values)
                if (w.field && w.field->GetKind() == SettingField::Kind::Text &&
                    w.field->TextValue().contains(SettingField::kCommentStart)) {
                    uncarried.append(QStringLiteral("%1 \"%2\"").arg(GroupName(g), w.field->TextValue()));
                    return;
                }
        settings_.BuildWriteLine(g, &out);
    };

    // The file's order is name, phone slots, then the groups, and a load applies lines in file
    // order.
    group(GroupId::DeviceName);
    const NumbersMT& table = numbers_.Model();
    // A slot whose BuildWriteLine gives nothing is left out of the file.
    for (int row = 0; row < table.Count(); ++row) {
        const QByteArray line = numbers_.BuildWriteLine(table.At(row).id, true);
        if (!line.isEmpty()) out.write(line + "\r\n");
    }
    group(GroupId::CallDuration);
    group(GroupId::CallAttempts);
    group(GroupId::AutomaticReport);
    // Groups behind gating flags are written only when the unit's current gating has them.
    if (gating.dialingMode) group(GroupId::DialingMode);
    if (gating.powerSupply) group(GroupId::PowerSupply);
    if (gating.acknowledgeSmsButtons) group(GroupId::AcknowledgeSms);
    group(GroupId::Input1);
    group(GroupId::Input2);
    if (v.HasInputs34()) {
        group(GroupId::Input3);
        group(GroupId::Input4);
    }
    group(GroupId::Output1);
    group(GroupId::Output2);
    if (v.InputDependencySupport()) {
        group(GroupId::MobileNetwork);
        group(GroupId::Sound);
        group(GroupId::VoiceFileAttachment);  // the dependency's firmware has the voice file too
    }
    // Input names and restore messages are written only below firmware 4.
    if (!v.FwAtLeast(4)) {
        if (gating.inputNames) {
            group(GroupId::Input1Name);
            group(GroupId::Input2Name);
        }
        if (gating.restoreSms) {
            group(GroupId::Input1Restore);
            group(GroupId::Input2Restore);
        }
    }
    // The groups the lines above leave out, in the same form, so that a file restores them too.
    for (GroupId g : {GroupId::EN8128, GroupId::Output3, GroupId::OutputTriggers})
        if (settings_.Available(g)) group(g);
    // The file is built whether or not something was left out; the warning says what was.
    if (!uncarried.isEmpty())
        session_.GetPrompts().Warning(
            QStringLiteral("A configuration file cannot carry \"//\" in a value (it starts a comment there). "
                           "Left out of the file: %1.")
                .arg(uncarried.join(QStringLiteral(", "))));
}

// With unitValuesOnly the unread groups count as missing, otherwise the unknown ones.
QList<GroupId> ConfigFile::MissingGroups(const SaveOptions& options) const {
    return options.unitValuesOnly ? settings_.UnreadGroups() : settings_.UnknownGroups();
}

// Missing groups without markMissing refuse the save: nothing is written and Incomplete is
// returned. With markMissing the file is written with its not-read line, and a warning follows.
ConfigFile::SaveResult ConfigFile::SaveAllToFile(const QString& path, QString* error, const SaveOptions& options) {
    const QList<GroupId> missing = MissingGroups(options);
    if (!missing.isEmpty() && !options.markMissing) {
        const QString message = QStringLiteral("The unit did not answer for %1: %2 was not written (a backup holds "
                                               "only what the unit holds)")
                                    .arg(GroupNames(missing), path);
        if (error) *error = message;
        session_.GetPrompts().Error(message);
        return SaveResult::Incomplete;
    }
    QByteArray text;
    BuildText(&text, missing);
    QString message;
    if (SafeFile::WriteAll(path, text, &message)) {
        if (!missing.isEmpty())
            session_.GetPrompts().Warning(QStringLiteral("%1 holds no values for %2: the unit did not answer for "
                                                         "them. The file says so and is not loaded as complete.")
                                              .arg(path, GroupNames(missing)));
        return SaveResult::Saved;
    }
    if (error) *error = message;
    session_.GetPrompts().Error(message);
    return SaveResult::WriteFailed;
}

// Picks the text's encoding: a byte-order mark first, then UTF-8 when the bytes are not all ASCII
// and decode without error, and code page 1251 in every other case.
bool ConfigFile::ReadText(const QString& path, QString* text, QString* error, QString* note) {
    QFile file(path);
    const auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("The file %1 could not be read: %2").arg(path, why);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    // Refused before it is read whole: a configuration is a few tens of kilobytes.
    if (file.size() > kMaxFileBytes)
        return fail(QStringLiteral("it has %1 bytes, more than the %2 a configuration file may have")
                        .arg(file.size())
                        .arg(kMaxFileBytes));
    // Reads one byte over the limit, so a file that grew after the size check is still refused.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return fail(file.errorString());
    if (bytes.size() > kMaxFileBytes)
        return fail(QStringLiteral("it has more than the %1 bytes a configuration file may have").arg(kMaxFileBytes));
    // A file with a byte-order mark is decoded by it and the NUL check below is skipped, so UTF-16
    // text with its zero bytes is taken.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*bom);
        *text = decode(bytes);
        return true;
    }
    if (bytes.contains('\0')) return fail(QStringLiteral("it is not a text file"));
    // Pure ASCII reads the same in code page 1251, so only other bytes need the UTF-8 try.
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        // Common editors save UTF-8 without a mark; in code page 1251 it would read as mojibake.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(bytes);
        // Bytes that are not valid UTF-8 fall through to code page 1251.
        if (!utf8.hasError()) {
            *text = decoded;
            if (note) *note = QStringLiteral("%1 was read as UTF-8 (it has no byte-order mark)").arg(path);
            return true;
        }
    }
    *text = cp1251::Decode(bytes);
    return true;
}

ConfigFile::LoadReport ConfigFile::ApplyText(const QString& text, const LoadOptions& options) {
    return Check(text, options, true);
}

ConfigFile::LoadReport ConfigFile::CheckText(const QString& text, const LoadOptions& options) {
    return Check(text, options, false);
}

// Both checking and applying run the same checks; apply only decides whether the frames are
// dispatched.
ConfigFile::LoadReport ConfigFile::Check(const QString& text, const LoadOptions& options, bool apply) {
    LoadReport report;
    const QString trimmed = text.trimmed();
    const QString name = options.fileName.isEmpty() ? QStringLiteral("file") : options.fileName;
    // A text starting with "{" or "[" is refused at once, with no line checked.
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
        report.refusal = QStringLiteral("%1 is a JSON settings document, not a configuration file: use upload --from %1")
                             .arg(name);
        return report;
    }
    LoadOptions named = options;
    named.fileName = name;
    Checker check(session_, settings_, numbers_, named, report);
    // Lines end in CR LF, LF or, from old Mac editors, a CR alone; no value holds a CR.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineEnd);
    const qsizetype lone = text.indexOf(QRegularExpression(QStringLiteral("\r(?!\n)")));
    if (lone >= 0)
        report.notes.append(QStringLiteral("%1:%2: a line ends in a CR alone (not CR LF): each CR was taken as the end "
                                           "of a line")
                                .arg(name)
                                .arg(text.left(lone).split(lineEnd).size()));
    // A text ending in a line end splits into an empty last piece; a non-empty last piece is the
    // open last line, numbered lines.size().
    if (!lines.last().trimmed().isEmpty()) check.SetOpenLastLine(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) check.Line(i + 1, lines[i]);
    check.Finish();
    if (!report.errors.isEmpty()) return report;
    if (check.Apply().isEmpty()) {
        report.refusal = QStringLiteral("%1 holds no configuration line for this unit; nothing was applied").arg(name);
        return report;
    }
    // A check alone stops here, with applied left at 0.
    if (!apply) return report;

    // The unit before the first load is what an upload is compared with.
    if (!unitBeforeLoad_ && session_.State() == Session::LinkState::Connected)
        unitBeforeLoad_ = std::make_unique<UnitState>(TakeUnitState());
    emit templateNoticesHideRequested();
    emit applyingChanged(true);
    // Guards run in reverse order of creation: replay mode ends first, then the current row is set
    // and applyingChanged(false) is sent, also on an early return.
    auto end = qScopeGuard([this] {
        if (numbers_.Model().Count() > 0) numbers_.Model().SetCurrentRow(0);
        emit applyingChanged(false);
    });
    // The groups a file sets hold the file's values, not the unit's.
    settings_.SetReplayingFile(true);
    const auto replayed = qScopeGuard([this] { settings_.SetReplayingFile(false); });
    Dispatcher& dispatcher = session_.GetDispatcher();
    // A frame the dispatcher does not handle is reported as malformed and counted as ignored.
    // processEvents lets queued events run between frames.
    for (const Pending& p : check.Apply()) {
        if (dispatcher.DispatchFrame(p.frame, false).handled) {
            ++report.applied;
            if (p.cmd == kDeviceNameWrite) report.nameApplied = true;
        } else {
            report.ignored.append(QStringLiteral("%1:%2: ignored: the line is malformed").arg(name).arg(p.lineNo));
            ++report.ignoredCount;
        }
        QCoreApplication::processEvents();
    }
    return report;
}

ConfigFile::LoadReport ConfigFile::LoadFile(const QString& path, const LoadOptions& options, QString* text) {
    return FromFile(path, options, true, text);
}

ConfigFile::LoadReport ConfigFile::CheckFile(const QString& path, const LoadOptions& options) {
    return FromFile(path, options, false, nullptr);
}

// A read failure becomes the report's refusal, with nothing checked. The file name in messages
// defaults to the path, and the UTF-8 note leads the notes.
ConfigFile::LoadReport ConfigFile::FromFile(const QString& path, const LoadOptions& options, bool apply, QString* text) {
    QString loaded, error, note;
    if (!ReadText(path, &loaded, &error, &note)) {
        LoadReport report;
        report.refusal = error;
        return report;
    }
    if (text) *text = loaded;
    LoadOptions named = options;
    if (named.fileName.isEmpty()) named.fileName = path;
    LoadReport report = Check(loaded, named, apply);
    if (!note.isEmpty()) report.notes.prepend(note);
    return report;
}

// Follows kUploadOrder over the groups available with a write form on this unit: text fields give
// their text and other fields their wire value as a number. Wire values with no field are left
// out.
ConfigFile::GroupValues ConfigFile::TakeGroupValues() const {
    GroupValues out;
    const Versions v = session_.Identity().GetVersions();
    for (GroupId id : kUploadOrder) {
        const SettingsGroup& g = settings_.Group(id);
        const WriteForm* form = g.AvailableOn(v) ? g.WriteFormFor(v) : nullptr;
        if (!form) continue;
        QStringList values;
        for (const WireValue& w : form->values)
            if (w.field)
                values.append(w.field->GetKind() == SettingField::Kind::Text ? w.field->TextValue()
                                                                               : QString::number(w.field->WireValue()));
        out.insert(id, values);
    }
    return out;
}

// Sends the device name first when it heads the list, then the phone slots as one step, then the
// other groups in list order. The first failure stops the upload and sets outcome.
bool ConfigFile::UploadDiffering(const QList<GroupId>& groups, const QSet<int>& phoneSlots, QString* outcome) {
    if (session_.OperationInProgress()) return false;
    NumbersMT& table = numbers_.Model();
    // Every row is marked changed exactly when its slot is in the set, so UploadChanges sends
    // those rows only.
    for (int row = 0; row < table.Count(); ++row) table.SetChanged(row, phoneSlots.contains(table.At(row).id));
    Session::BusyGuard busy(session_);
    Operation operation(QStringLiteral("upload what differs"));
    Session::OperationScope scope(session_, operation);
    // All phone slots together count as one step: three groups and some slots give a total of 4.
    const qint64 total = groups.size() + (phoneSlots.isEmpty() ? 0 : 1);
    int written = 0;
    qint64 done = 0;
    const auto howFar = [&] {
        return QStringLiteral("%1 of %2 settings groups were written").arg(written).arg(groups.size());
    };
    declined_ = false;
    // The cause is a declined check or question, the user's cancel, or else the session's failure
    // cause; the first two end the operation as cancelled.
    const auto fail = [&](const QString& what) {
        const bool stopped = declined_ || session_.CancelRequested();
        const QString cause = declined_ ? QStringLiteral("Stopped at a check or question")
                              : stopped ? QStringLiteral("Stopped by the user")
                                        : session_.FailureCause();
        const QString message = QStringLiteral("%1 at %2: %3").arg(cause, what, howFar());
        if (outcome) *outcome = message;
        operation.Finish(stopped ? Operation::Outcome::Cancelled : Operation::Outcome::Failed, message, howFar());
        return false;
    };
    const auto upload = [&](GroupId id) {
        if (session_.CancelRequested()) return false;
        // The power-supply check comes before that group is sent; a No counts as declined.
        if (id == GroupId::PowerSupply && !settings_.PowerSupplyCheck()) {
            declined_ = true;
            return false;
        }
        if (!settings_.UploadGroup(id, &declined_)) return false;
        ++written;
        operation.SetProgress(++done, total);
        return true;
    };
    operation.SetProgress(0, total);
    qsizetype next = 0;
    if (!groups.isEmpty() && groups.first() == GroupId::DeviceName) {
        if (!upload(GroupId::DeviceName)) return fail(QStringLiteral("the device name"));
        ++next;
    }
    if (!phoneSlots.isEmpty()) {
        // A cancel before the phone step counts as stopped; a number its check refused counts as
        // declined.
        if (session_.CancelRequested() || !numbers_.UploadChanges()) {
            // A number its check refused was shown to the user already.
            declined_ = numbers_.LastRefusedByCheck();
            return fail(QStringLiteral("the phone numbers"));
        }
        operation.SetProgress(++done, total);
    }
    for (; next < groups.size(); ++next)
        if (!upload(groups[next])) return fail(GroupName(groups[next]));
    if (outcome)
        *outcome = QStringLiteral("uploaded: %1 settings groups and %2 phone slots").arg(written).arg(phoneSlots.size());
    operation.Finish(Operation::Outcome::Done);
    return true;
}

namespace {

// What the write of a slot carries: an empty slot goes without its actions.
QStringList SlotValues(const NumbersMT::Row& r) {
    // An empty number is sent alone; an additional slot adds its incoming-call value; a basic slot
    // adds the incoming call, four input actions and three SMS flags, nine values in all.
    QStringList out{r.number};
    if (r.number.trimmed().isEmpty()) return out;
    out.append(QString::number(r.incomingCall));
    if (r.id > NumbersMT::kBasicSlots) return out;
    for (int v : {r.actionIn1, r.actionIn2, r.actionIn3, r.actionIn4, r.smsOut1, r.smsOut2, r.smsOut3})
        out.append(QString::number(v));
    return out;
}

}  // namespace

// Groups and slots edited but not sent are recorded too, so DifferingFrom still counts them as
// differing after a load.
ConfigFile::UnitState ConfigFile::TakeUnitState() const {
    UnitState unit;
    unit.groups = TakeGroupValues();
    for (auto it = unit.groups.cbegin(); it != unit.groups.cend(); ++it)
        if (settings_.Edited(it.key())) unit.editedGroups.insert(it.key());
    const NumbersMT& table = numbers_.Model();
    for (int row = 0; row < table.Count(); ++row) {
        const NumbersMT::Row& r = table.At(row);
        unit.slotValues.insert(r.id, SlotValues(r));
        if (r.recIsChanged) unit.editedSlots.insert(r.id);
    }
    return unit;
}

// A group differs when this unit has it now and it was edited before the load or its values
// changed. A slot differs when it was edited, was not in the snapshot, or its values changed.
// kUploadOrder puts the device name first, as UploadDiffering needs.
ConfigFile::Differences ConfigFile::DifferingFrom(const UnitState& unit) const {
    Differences out;
    const GroupValues now = TakeGroupValues();
    for (GroupId id : kUploadOrder)
        if (now.contains(id) && (unit.editedGroups.contains(id) || now.value(id) != unit.groups.value(id)))
            out.groups.append(id);
    const NumbersMT& table = numbers_.Model();
    for (int row = 0; row < table.Count(); ++row) {
        const NumbersMT::Row& r = table.At(row);
        const auto was = unit.slotValues.constFind(r.id);
        if (unit.editedSlots.contains(r.id) || was == unit.slotValues.cend() || was.value() != SlotValues(r))
            out.phoneSlots.insert(r.id);
    }
    return out;
}

// Empty when no load was applied.
ConfigFile::Differences ConfigFile::LoadedDifferences() const {
    return unitBeforeLoad_ ? DifferingFrom(*unitBeforeLoad_) : Differences{};
}

// The snapshot is dropped before the upload, so a failed upload does not keep it.
bool ConfigFile::UploadLoaded(QString* outcome) {
    if (!unitBeforeLoad_ || session_.OperationInProgress()) return false;
    const Differences d = DifferingFrom(*unitBeforeLoad_);
    unitBeforeLoad_.reset();
    return UploadDiffering(d.groups, d.phoneSlots, outcome);
}

// With no load to compare, or no connection, the whole setup is sent the usual way. Otherwise only
// the differences go: none gives text 1550, success gives text 307, and a failure is shown unless
// the user declined a question.
bool ConfigFile::UploadToDevice() {
    if (!unitBeforeLoad_ || session_.State() != Session::LinkState::Connected) return settings_.UploadSetupBtnClick();
    if (session_.OperationInProgress()) return false;
    emit templateNoticesHideRequested();
    const Differences d = DifferingFrom(*unitBeforeLoad_);
    unitBeforeLoad_.reset();
    if (d.Empty()) {
        session_.GetPrompts().Information(session_.Tx(1550));
        return true;
    }
    QString outcome;
    if (!UploadDiffering(d.groups, d.phoneSlots, &outcome)) {
        // A question the user answered No to (the Latin name, the notification delay) says
        // enough by itself.
        if (!declined_) session_.GetPrompts().Error(outcome);
        return false;
    }
    session_.GetPrompts().Information(session_.Tx(307));
    return true;
}

}  // namespace corvex
