/*
 * Keeps the unit's phone-number table in a NumbersMT model and moves it between the grid, the
 * unit, a text file and JSON. Reports from the unit arrive through dispatcher handlers
 * (HandleBasic, HandleAdditional, HandleList) that overwrite existing rows, while the read methods
 * only send requests. Firmware 4 and later stream the whole list; older units are asked slot by
 * slot. UploadChanges sends a line for each row marked REC_IS_CHANGED and clears the mark once
 * that row was written, while WriteAll puts every row into a file without a CRC. OperationRun and
 * ReadingScope wrap the long reads and uploads, and the shared cancelled_ and lastProgress_ fields
 * feed the outcome text the buttons show.
 */
#include "numbers/PhoneNumbers.h"

#include <QIODevice>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

#include "numbers/ActionInsMT.h"
#include "numbers/IncomingCallMT.h"
#include "numbers/NumbersMT.h"
#include "numbers/TPhoneSettings.h"
#include "i18n/Codec1251.h"
#include "session/Operation.h"
#include "session/Prompts.h"
#include "protocol/FrameFields.h"
#include "session/Session.h"

namespace corvex {
namespace {

// Each basic slot owns three consecutive commands: slot 3 reports with 138 + 3·2 = 144, is read
// with 145 and written with 146; slot 5 uses 150-152, just below the additional-slot commands.
constexpr quint16 kFirstBasicReport = 138;  // slot n: report 138 + 3(n-1), read +1, write +2
constexpr quint16 kAdditionalReport = 153;
constexpr quint16 kAdditionalRead = 154;
constexpr quint16 kAdditionalWrite = 155;
constexpr quint16 kListReport = 164;
constexpr quint16 kListRead = 165;

// Report command of a basic slot, meant for slots 1 to 5; slot 1 gives 138 and slot 5 gives 150.
quint16 BasicReport(int slot) {
    return quint16(kFirstBasicReport + 3 * (slot - 1));
}

// Decimal text of a value for request arguments and write lines, e.g. U(12) is "12".
QByteArray U(int v) {
    return QByteArray::number(uint(v));
}

}  // namespace

// Hourglass and frozen grid for the duration of a read of many rows, also when reads nest.
class PhoneNumbers::ReadingScope {
public:
    // Only the outermost scope raises readingChanged(true); nested scopes only count up.
    explicit ReadingScope(PhoneNumbers& n) : n_(n) {
        if (n_.readingDepth_++ == 0) emit n_.readingChanged(true);
    }
    // The matching false goes out when the last scope ends, so the grid unfreezes once, after the
    // outermost read.
    ~ReadingScope() {
        if (--n_.readingDepth_ == 0) emit n_.readingChanged(false);
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    PhoneNumbers& n_;
};

// The table's own read or upload as an operation of the session. Inside the large read or upload
// that operation stays the current one and this run only keeps the table's own state.
class PhoneNumbers::OperationRun {
public:
    // operation_ is declared before scope_, so it is built before the session's scope takes it and
    // is destroyed after that scope. Each run starts with cancelled_ false, so a stop in an
    // earlier run does not colour this one. The progress target is set only when the session made
    // this operation its current one.
    OperationRun(PhoneNumbers& n, const QString& name, bool upload)
        : n_(n), upload_(upload), operation_(name), scope_(n.session_, operation_) {
        n_.cancelled_ = false;
        if (n_.session_.CurrentOperation() == &operation_) n_.operation_ = &operation_;
    }
    // Clears the pointer only if it is still this run's, leaving an outer run's pointer alone.
    ~OperationRun() {
        if (n_.operation_ == &operation_) n_.operation_ = nullptr;
    }
    OperationRun(const OperationRun&) = delete;
    OperationRun& operator=(const OperationRun&) = delete;

    // Success finishes with no detail. A failure becomes Cancelled when cancelled_ is set and
    // Failed otherwise, both with OutcomeText and a count from lastProgress_; a read stopped after
    // three of five basic slots gives "3 of 5 slots read". The result is passed through so callers
    // can return run.End(ok).
    bool End(bool ok) {
        if (ok) {
            operation_.Finish(Operation::Outcome::Done);
            return ok;
        }
        const auto [done, total] = n_.lastProgress_;
        operation_.Finish(n_.cancelled_ ? Operation::Outcome::Cancelled : Operation::Outcome::Failed,
                          n_.OutcomeText(upload_),
                          QStringLiteral("%1 of %2 %3").arg(done).arg(total).arg(upload_ ? QStringLiteral("changed phone numbers written")
                                                                                        : QStringLiteral("slots read")));
        return ok;
    }

private:
    PhoneNumbers& n_;
    bool upload_;
    Operation operation_;
    Session::OperationScope scope_;
};

// The cause is the user's stop when cancelled_ is set, otherwise the failure the session recorded;
// the counts are the last progress pair, so they tell the last step reported.
QString PhoneNumbers::OutcomeText(bool upload) const {
    const QString cause = cancelled_ ? QStringLiteral("Stopped by the user") : session_.FailureCause();
    if (upload)
        return QStringLiteral("%1 during the upload of the phone table: %2 of %3 changed phone numbers were written.")
            .arg(cause)
            .arg(lastProgress_.first)
            .arg(lastProgress_.second);
    return QStringLiteral("%1 during the read of the phone table: %2 of %3 slots were read.")
        .arg(cause)
        .arg(lastProgress_.first)
        .arg(lastProgress_.second);
}

// Turns a pending cancel request into cancelled_, which End, OutcomeText and the button handlers
// read afterwards. It is polled between requests, so a request already sent runs to its end.
bool PhoneNumbers::Stopping() {
    if (!session_.CancelRequested()) return false;
    cancelled_ = true;
    return true;
}

// Work an upload or read would cover: for an upload the number of rows with the change mark; for a
// read kListEnd with firmware 4, otherwise 500 slots when the unit has additional slots and 5 when
// it has not.
int PhoneNumbers::Planned(bool upload) const {
    if (upload) {
        int changed = 0;
        for (int row = 0; row < numbersMT_->Count(); ++row) changed += numbersMT_->At(row).recIsChanged != 0;
        return changed;
    }
    if (session_.Identity().FwAtLeast(4)) return kListEnd;
    return HasAdditionalSlots() ? NumbersMT::kMaxSlots : NumbersMT::kBasicSlots;
}

// NumbersMT is created last because it keeps references to the two lookup models; all three are
// children of this object.
PhoneNumbers::PhoneNumbers(Session& session, QObject* parent) : QObject(parent), session_(session) {
    incomingCallMT_ = new IncomingCallMT(session_.GetTexts(), this);
    actionInsMT_ = new ActionInsMT(session_.GetTexts(), this);
    numbersMT_ = new NumbersMT(session_.GetTexts(), *incomingCallMT_, *actionInsMT_, this);

    // A new identity may add or remove inputs 3 and 4, which changes the incoming-call choices
    // shown in the table.
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this,
            &PhoneNumbers::RebuildIncomingCalls);
    // Nothing of a previous device may be uploaded to the next one.
    connect(&session_, &Session::linkStateChanged, this, [this](Session::LinkState state) {
        if (state == Session::LinkState::Connecting || state == Session::LinkState::Disconnected) Clear();
    });
    connect(&session_.Identity(), &DeviceIdentity::numberTableCleared, this, &PhoneNumbers::Clear);
    // A unit starting in bootloader mode gets a fresh default table, with all 500 slots when it
    // has additional slots.
    connect(&session_.Channel(), &CommandChannel::systemStarted, this, [this] {
        if (session_.Identity().BootloaderMode()) InitTable(true);
    });
    RegisterHandlers();
    // Every progress signal is also remembered, so a stop or failure can report how far the work
    // got even when no operation is current.
    connect(this, &PhoneNumbers::progress, this, [this](int done, int total) {
        lastProgress_ = {done, total};
        if (operation_) operation_->SetProgress(done, total);
    });
    // Firmware 4 and later send the list in one stream; older units get their basic slots.
    session_.AddConnectStep(Session::kNumbersStep, [this] {
        if (session_.Identity().FwAtLeast(4.0)) {
            ReadList();
            return;
        }
        // Older units get five default rows first, since the handlers only fill rows that already
        // exist.
        InitTable(false);
        ReadFirstFive();
    });
}

PhoneNumbers::~PhoneNumbers() = default;

// Handlers are tied to the five basic report commands (138, 141, 144, 147, 150), the
// additional-slot report and the list report; each looks up the row of its slot and ignores slots
// the table does not hold.
void PhoneNumbers::RegisterHandlers() {
    Dispatcher& d = session_.GetDispatcher();
    for (int slot = 1; slot <= NumbersMT::kBasicSlots; ++slot)
        d.RegisterPair(BasicReport(slot), [this, slot](const FrameFields& f) { HandleBasic(slot, f); });
    d.RegisterPair(kAdditionalReport, [this](const FrameFields& f) { HandleAdditional(f); });
    d.RegisterPair(kListReport, [this](const FrameFields& f) { HandleList(f); });
}

// ---- Table ----

void PhoneNumbers::Clear() {
    // Drops every row and with it every change mark; wired to connecting, disconnecting and the
    // unit's table-cleared signal, so nothing of an earlier unit can be uploaded.
    numbersMT_->Clear();
}

// Slots 6-500 need firmware 2.12 or later and hardware 2.2 or later.
bool PhoneNumbers::HasAdditionalSlots() const {
    const DeviceIdentity& id = session_.Identity();
    return id.FwAtLeast(2.12) && id.HwAtLeast(2.2);
}

// A firmware version of 0 leaves the table empty. Otherwise it holds default rows 1-500 when
// additional slots are asked for and the unit has them, and rows 1-5 in every other case. SetRows
// replaces the whole table, so edits and marks are lost.
void PhoneNumbers::InitTable(bool additionalSlots) {
    QList<NumbersMT::Row> rows;
    if (session_.Identity().FirmwareVersion() != 0) {
        const int last =
            additionalSlots && HasAdditionalSlots() ? NumbersMT::kMaxSlots : NumbersMT::kBasicSlots;
        rows.reserve(last);
        for (int slot = 1; slot <= last; ++slot) rows.append(NumbersMT::DefaultRow(slot));
    }
    numbersMT_->SetRows(std::move(rows));
}

void PhoneNumbers::RebuildIncomingCalls() {
    incomingCallMT_->Rebuild(session_.Identity().HasInputs34());
    numbersMT_->RefreshTexts();
}

void PhoneNumbers::RetranslateLookups() {
    incomingCallMT_->RetranslateTexts();
    actionInsMT_->RetranslateTexts();
    numbersMT_->RefreshTexts();
}

// ---- Incoming data ----

void PhoneNumbers::HandleBasic(int slot, const FrameFields& f) {
    // The handler also receives frames other than the slot's report; any such frame, for slot 2
    // anything but 141, sets the change mark, while the plain report clears it.
    const bool changed = f.Cmd() != BasicReport(slot);
    // Every piece is read before anything is applied: a bad piece leaves the row untouched.
    NumbersMT::Row v;
    v.number = f.Text(2).left(NumbersMT::kNumberLength);
    v.incomingCall = f.Number(3);
    v.actionIn1 = f.Number(4);
    v.actionIn2 = f.Number(5);
    v.smsOut1 = f.Flag(6) ? 1 : 0;
    v.smsOut2 = f.Flag(7) ? 1 : 0;
    // Inputs 3 and 4 are taken only from units that have them; otherwise they stay 0 in the new
    // row.
    if (session_.Identity().HasInputs34()) {
        v.actionIn3 = f.Number(8);
        v.actionIn4 = f.Number(9);
        v.smsOut3 = f.Flag(10) ? 1 : 0;
    }
    // The row is looked up only after parsing, so the frame is still checked when its slot is
    // missing. id, idInCmd and name come from the old row because the frame does not carry them.
    const int row = numbersMT_->RowOfSlot(slot);
    if (row < 0) return;
    const NumbersMT::Row& old = numbersMT_->At(row);
    v.id = old.id;
    v.idInCmd = old.idInCmd;
    v.name = old.name;
    v.recIsChanged = changed ? 1 : 0;
    numbersMT_->Update(row, v);
}

void PhoneNumbers::HandleAdditional(const FrameFields& f) {
    // As in HandleBasic, any frame other than the additional report itself sets the change mark.
    const bool changed = f.Cmd() != kAdditionalReport;
    const QString number = f.Text(2).left(NumbersMT::kNumberLength);
    const int incomingCall = f.Number(3);
    const int index = f.Number(4);
    // Additional numbers are counted from 1 (an index 0 would land on the basic slot 5) up to
    // the last of the 500 slots.
    if (index < 1 || index > NumbersMT::kMaxSlots - NumbersMT::kBasicSlots)
        throw FrameError("additional number: the index is outside 1-495");
    // Index 1 is slot 6 and index 495 is slot 500.
    const int row = numbersMT_->RowOfSlot(index + NumbersMT::kBasicSlots);
    if (row < 0) return;
    // The row is copied whole so id, idInCmd and name survive; actions and SMS flags are zeroed
    // because this frame carries only the number and the incoming-call action.
    NumbersMT::Row v = numbersMT_->At(row);
    v.number = number;
    v.incomingCall = incomingCall;
    v.actionIn1 = v.actionIn2 = v.actionIn3 = v.actionIn4 = 0;
    v.smsOut1 = v.smsOut2 = v.smsOut3 = 0;
    v.recIsChanged = changed ? 1 : 0;
    numbersMT_->Update(row, v);
}

// Mode A is firmware 4.0 up to, but not including, 4.1; later firmware uses mode B.
bool PhoneNumbers::ListModeA() const {
    const DeviceIdentity& id = session_.Identity();
    return id.FwAtLeast(4) && !id.FwAtLeast(4.1);
}

void PhoneNumbers::HandleList(const FrameFields& f) {
    const bool changed = f.Cmd() != kListReport;
    const bool modeA = ListModeA();
    // Piece 2, when present, is the index the next request should start from; without it nextIndex
    // stays kListEnd, which ends the loop in ReadList.
    const std::optional<qint64> next = f.Has(2) ? ParseDecimal(TrimLine(f.Raw(2))) : std::nullopt;
    quint16 nextIndex = kListEnd;
    if (next) {
        if (*next < 0 || *next > kListEnd) throw FrameError("number list: the next index is outside 0-500");
        nextIndex = quint16(*next);
    }
    // Set before any entry is parsed, so an entry that throws still leaves the next index in
    // place.
    nextListIndex_ = nextIndex;
    // Mode A: "index:number.settings" from piece 2 on; mode B: "index|number|settings" from
    // piece 4 on, piece 3 unused. A malformed entry (an index outside 0-499 among them) ends
    // the frame as malformed; the entries before it stay.
    for (int i = modeA ? 2 : 4; f.Has(i); ++i) {
        const QByteArray& piece = f.Raw(i);
        // An empty piece or one starting with '*' ends the entries of this frame.
        if (piece.isEmpty() || piece.startsWith('*')) break;
        QByteArray entry = piece;
        // Mode A's ':' and every '.' become '|', so TPhoneSettings parses both modes from the same
        // separator.
        if (modeA) entry.replace(':', '|').replace('.', '|');
        const TPhoneSettings s(entry);
        Apply(s, changed);
        // In mode A the next start is the entry after the last one applied, overriding whatever
        // piece 2 gave.
        if (modeA) nextListIndex_ = quint16(s.Index() + 1);
    }
}

// Overwrites the number and every action and flag from one list entry; the number is decoded from
// code page 1251 and cut to 19 characters, while id, idInCmd and name keep the row's values.
void PhoneNumbers::Apply(const TPhoneSettings& s, bool changed) {
    const int row = numbersMT_->RowOfSlot(s.Slot());
    if (row < 0) return;
    NumbersMT::Row v = numbersMT_->At(row);
    v.number = cp1251::Decode(s.Number()).left(NumbersMT::kNumberLength);
    v.incomingCall = s.IncomingCall();
    v.actionIn1 = s.ActionIn1();
    v.actionIn2 = s.ActionIn2();
    v.actionIn3 = s.ActionIn3();
    v.actionIn4 = s.ActionIn4();
    v.smsOut1 = s.SmsOut1();
    v.smsOut2 = s.SmsOut2();
    v.smsOut3 = s.SmsOut3();
    v.recIsChanged = changed ? 1 : 0;
    numbersMT_->Update(row, v);
}

// ---- Reads ----

bool PhoneNumbers::Send(const QByteArray& frame, quint16 requiredCmd) {
    return session_.Channel().SendRequest(frame, requiredCmd);
}

// Slots 1-5 send their own read command (report + 1, so 139 for slot 1) and expect their report;
// any other slot sends the shared additional read with its index, "1," for slot 6, and expects the
// additional report.
bool PhoneNumbers::ReadSlot(int slot) {
    CommandChannel& ch = session_.Channel();
    if (slot >= 1 && slot <= NumbersMT::kBasicSlots)
        return Send(ch.BuildRequest(BasicReport(slot) + 1), BasicReport(slot));
    return Send(ch.BuildRequest(kAdditionalRead, U(slot - NumbersMT::kBasicSlots) + ','), kAdditionalReport);
}

bool PhoneNumbers::ReadFirstFive() {
    return ReadBasicSlots(NumbersMT::kBasicSlots);
}

// progressTotal lets the same loop count toward 5 on its own and toward 500 when ReadAll goes on
// with the additional slots. A stop or failed request ends it at once, leaving later rows
// untouched.
bool PhoneNumbers::ReadBasicSlots(int progressTotal) {
    for (int slot = 1; slot <= NumbersMT::kBasicSlots; ++slot) {
        if (Stopping() || !ReadSlot(slot)) return false;
        emit progress(slot, progressTotal);
    }
    return true;
}

bool PhoneNumbers::ReadAll() {
    // Firmware 4 reads as a list; ReadList opens its own run and scope, so none is made here.
    if (session_.Identity().FwAtLeast(4)) return ReadList();
    OperationRun run(*this, QStringLiteral("phone table read"), false);
    ReadingScope reading(*this);
    // The table is reset to defaults first, so rows not reached show default values, not those of
    // an earlier read.
    InitTable(true);
    // Progress starts at 0 so a failure on slot 1 reports "0 of N".
    lastProgress_ = {0, HasAdditionalSlots() ? NumbersMT::kMaxSlots : NumbersMT::kBasicSlots};
    bool ok = ReadBasicSlots(HasAdditionalSlots() ? NumbersMT::kMaxSlots : NumbersMT::kBasicSlots);
    if (ok && HasAdditionalSlots()) {
        for (int slot = NumbersMT::kBasicSlots + 1; ok && slot <= NumbersMT::kMaxSlots; ++slot) {
            ok = !Stopping() && ReadSlot(slot);
            if (ok) emit progress(slot, NumbersMT::kMaxSlots);
        }
    }
    // The first row is selected after success and failure alike.
    numbersMT_->SetCurrentRow(0);
    return run.End(ok);
}

bool PhoneNumbers::ReadList() {
    OperationRun run(*this, QStringLiteral("phone table read"), false);
    ReadingScope reading(*this);
    InitTable(true);
    nextListIndex_ = 0;
    lastProgress_ = {0, kListEnd};
    CommandChannel& ch = session_.Channel();
    const bool modeA = ListModeA();
    // The first request starts from the beginning: "0,500," in mode A, "F,500," in mode B. Reports
    // then move nextListIndex_ through HandleList.
    bool ok = Send(ch.BuildRequest(kListRead, modeA ? "0,500," : "F,500,"), kListReport);
    int from = -1;
    while (ok && nextListIndex_ < kListEnd) {
        emit progress(nextListIndex_, kListEnd);
        // A device that keeps naming the same place would keep the read going forever.
        if (int(nextListIndex_) <= from) {
            session_.Monitor().Log(
                QStringLiteral("Number list does not advance at index %1").arg(nextListIndex_),
                MonitorLog::kError, true);
            ok = false;
            break;
        }
        // from keeps the start of the request about to be sent; the following report must name a
        // larger index, so asking from 40 and being told 40 again ends the read with an error.
        from = nextListIndex_;
        if (Stopping()) {
            ok = false;
            break;
        }
        // For a start of 40 the follow-up is "40,500," in mode A and "N,40," in mode B.
        const QByteArray args = modeA ? U(from) + ",500," : "N," + U(from) + ',';
        ok = Send(ch.BuildRequest(kListRead, args), kListReport);
    }
    // Full progress is emitted only on success; a failed or stopped read leaves the last position
    // for End.
    if (ok) emit progress(kListEnd, kListEnd);
    numbersMT_->SetCurrentRow(0);
    return run.End(ok);
}

// ---- Writes ----

bool PhoneNumbers::ValidNumberChars(const QString& number) {
    return std::all_of(number.begin(), number.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+');
    });
}

// Before firmware 4 the first row must hold a number; then each row's characters are checked. The
// first offending row is selected and named in the error, and the check stops there.
bool PhoneNumbers::ValidateAll() {
    Prompts& prompts = session_.GetPrompts();
    if (!session_.Identity().FwAtLeast(4) && numbersMT_->Count() > 0 &&
        numbersMT_->At(0).number.trimmed().isEmpty()) {
        numbersMT_->SetCurrentRow(0);
        prompts.Error(session_.Tx(346));
        return false;
    }
    for (int row = 0; row < numbersMT_->Count(); ++row) {
        const QString& number = numbersMT_->At(row).number;
        if (!ValidNumberChars(number)) {
            numbersMT_->SetCurrentRow(row);
            prompts.Error(session_.Tx(326) + number + QLatin1Char('\''));
            return false;
        }
    }
    return true;
}

// Returns an empty line when the slot has no row, or when slot 1 is blank for a pre-4 unit and the
// line is meant for the unit; callers skip empty lines.
QByteArray PhoneNumbers::BuildWriteLine(int slot, bool forFile) {
    const int row = numbersMT_->RowOfSlot(slot);
    if (row < 0) return {};
    const NumbersMT::Row& r = numbersMT_->At(row);
    const bool empty = r.number.trimmed().isEmpty();
    // The unit needs a primary number before it takes the table; a file keeps the slot as it is.
    if (slot == 1 && empty && !forFile && !session_.Identity().FwAtLeast(4)) {
        session_.GetPrompts().Error(session_.Tx(346));
        return {};
    }
    // Every line takes a new message id from the channel, file lines included.
    const quint16 id = session_.Channel().MsgIds().Next();
    const QByteArray number = cp1251::Encode(r.number);
    QByteArray line;
    // Basic slots use their write command, report + 2, so slot 1 starts "$$140," followed by the
    // id, the number and eight values; slots 6-500 send the number, incoming call and idInCmd.
    if (slot <= NumbersMT::kBasicSlots) {
        line = "$$" + U(BasicReport(slot) + 2) + ',' + U(id) + ',' + number;
        // An empty slot is sent without actions.
        for (int v : {r.incomingCall, r.actionIn1, r.actionIn2, r.smsOut1, r.smsOut2, r.actionIn3,
                      r.actionIn4, r.smsOut3})
            line += ',' + U(empty ? 0 : v);
    } else {
        line = "$$" + U(kAdditionalWrite) + ',' + U(id) + ',' + number + ',' + U(empty ? 0 : r.incomingCall) +
               ',' + U(r.idInCmd);
    }
    // File lines end without a comma or CRC; lines for the unit get a trailing comma and then
    // AppendCrc.
    return forFile ? line : AppendCrc(line + ',');
}

bool PhoneNumbers::UploadChanges() {
    OperationRun run(*this, QStringLiteral("phone table upload"), true);
    // validationFailed_ tells UploadAllNumsBtnClick that ValidateAll has already shown its error.
    validationFailed_ = false;
    lastProgress_ = {0, 0};
    if (!ValidateAll()) {
        validationFailed_ = true;
        return run.End(false);
    }
    // The total counts marked rows before any is sent; a row whose line comes back empty is
    // skipped and never counted as done.
    int total = 0;
    for (int row = 0; row < numbersMT_->Count(); ++row) total += numbersMT_->At(row).recIsChanged != 0;
    lastProgress_ = {0, total};
    int done = 0;
    int last = -1;
    for (int row = 0; row < numbersMT_->Count(); ++row) {
        // A copy, not a reference: the model may change while the request waits, and the
        // comparison below needs the values actually sent.
        const NumbersMT::Row sent = numbersMT_->At(row);
        if (sent.recIsChanged == 0) continue;
        // last follows the last marked row reached; it is selected when the upload ends.
        last = row;
        const QByteArray line = BuildWriteLine(sent.id, false);
        if (line.isEmpty()) continue;
        // A stop or failed send selects the row that was not written and ends there; it and every
        // later row keep their marks.
        if (Stopping() || !Send(line, 0)) {
            numbersMT_->SetCurrentRow(row);
            return run.End(false);
        }
        // The grid stays editable while the request waits: a row edited meanwhile keeps its
        // mark, since the device got the older values.
        if (row < numbersMT_->Count() && numbersMT_->At(row) == sent) numbersMT_->SetChanged(row, false);
        emit progress(++done, total);
    }
    // Row 0 is selected when no row was marked.
    numbersMT_->SetCurrentRow(last >= 0 ? last : 0);
    return run.End(true);
}

// Every row is written, marked or not, one line each ending in '\n'. Validation runs first, so a
// bad row writes nothing; a short write returns false with earlier lines already in the file.
bool PhoneNumbers::WriteAll(QIODevice& file) {
    if (!ValidateAll()) return false;
    for (int row = 0; row < numbersMT_->Count(); ++row) {
        const QByteArray line = BuildWriteLine(numbersMT_->At(row).id, true);
        if (line.isEmpty()) continue;
        if (file.write(line + '\n') != line.size() + 1) return false;
    }
    return true;
}

// ---- Buttons ----

bool PhoneNumbers::ReadAllNumsBtnClickClick() {
    // The busy guard covers the whole read and the prompt. Success shows an information, a stop a
    // warning and any other failure an error, both of the latter worded by OutcomeText.
    Session::BusyGuard busy(session_);
    emit templateNoticesHideRequested();
    const bool ok = ReadAll();
    if (ok)
        session_.GetPrompts().Information(session_.Tx(305));
    else if (cancelled_)
        session_.GetPrompts().Warning(OutcomeText(false));
    else
        session_.GetPrompts().Error(OutcomeText(false));
    return ok;
}

bool PhoneNumbers::UploadAllNumsBtnClick() {
    // Same shape as the read button, with the upload's outcome text.
    Session::BusyGuard busy(session_);
    emit templateNoticesHideRequested();
    const bool ok = UploadChanges();
    if (ok) {
        session_.GetPrompts().Information(session_.Tx(304));
    } else if (cancelled_) {
        // The rows not written keep their mark, so the next upload sends them.
        session_.GetPrompts().Warning(OutcomeText(true));
    } else if (!validationFailed_) {
        // Reached only for send failures; a validation failure has already been shown by
        // ValidateAll.
        session_.GetPrompts().Error(OutcomeText(true));
    }
    return ok;
}

// The identity is refreshed first and a failure there skips the read; this button has no busy
// guard and shows nothing on failure.
bool PhoneNumbers::ReadFirstFiveBtnClick() {
    emit templateNoticesHideRequested();
    const bool ok = session_.RequestIdentity() && ReadFirstFive();
    if (ok) session_.GetPrompts().Information(session_.Tx(342));
    return ok;
}

// Grid row index from the row's button; an index outside the table returns false. The row's id
// serves as the slot number.
bool PhoneNumbers::NumbersGridDBTableViewREAD_BTNPropertiesButtonClick(int row) {
    if (row < 0 || row >= numbersMT_->Count()) return false;
    numbersMT_->SetCurrentRow(row);
    return ReadSlot(numbersMT_->At(row).id);
}

// Only this row's characters are checked, not the whole table; BuildWriteLine still refuses a
// blank slot 1 on pre-4 units, which returns false without sending.
bool PhoneNumbers::NumbersGridDBTableViewUPLOAD_BTNPropertiesButtonClick(int row) {
    if (row < 0 || row >= numbersMT_->Count()) return false;
    numbersMT_->SetCurrentRow(row);
    const NumbersMT::Row& r = numbersMT_->At(row);
    if (!ValidNumberChars(r.number)) {
        session_.GetPrompts().Error(session_.Tx(326) + r.number + QLatin1Char('\''));
        return false;
    }
    const QByteArray line = BuildWriteLine(r.id, false);
    return !line.isEmpty() && Send(line, 0);
}

// ---- JSON ----

QJsonArray PhoneNumbers::ToJson() const {
    // Rows with a blank number are left out. Basic slots add four actions and three SMS flags as
    // booleans; slots 6-500 give only slot, number and incomingCall, the shape FromJson accepts
    // back.
    QJsonArray out;
    for (int row = 0; row < numbersMT_->Count(); ++row) {
        const NumbersMT::Row& r = numbersMT_->At(row);
        if (r.number.trimmed().isEmpty()) continue;
        QJsonObject o{{"slot", r.id}, {"number", r.number}, {"incomingCall", r.incomingCall}};
        if (r.id <= NumbersMT::kBasicSlots) {
            o.insert("actionIn", QJsonArray{r.actionIn1, r.actionIn2, r.actionIn3, r.actionIn4});
            o.insert("smsOut", QJsonArray{r.smsOut1 != 0, r.smsOut2 != 0, r.smsOut3 != 0});
        }
        out.append(o);
    }
    return out;
}

namespace {

// Accepts only JSON numbers with a whole value inside [min, max]: 3.0 gives 3, while 2.5, or 16
// for 0-15, gives nullopt. NaN fails the range test because every comparison with it is false.
std::optional<int> WholeNumber(const QJsonValue& v, int min, int max) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The range first: converting a value outside it is undefined.
    if (!(d >= min && d <= max) || d != std::floor(d)) return std::nullopt;
    return int(d);
}

// One checked array element waiting to be applied; incomingCall -1 means the key was absent, and
// the lists are filled only for slots 1-5.
struct JsonEntry {
    int slot = 0;
    QString number;
    int incomingCall = 0;
    QList<int> actions;  // as many as given, in1 first
    QList<int> sms;
};

}  // namespace

bool PhoneNumbers::FromJson(const QJsonArray& numbers, QString* error) {
    // Nothing in the table changes until every entry has passed; the first bad entry returns false
    // with its 1-based position, e.g. "phone number entry 3: slot 7 appears twice".
    const auto fail = [error](int i, const QString& why) {
        if (error) *error = QStringLiteral("phone number entry %1: %2").arg(i + 1).arg(why);
        return false;
    };
    // Any key outside this set fails the entry, so a misspelt field is not silently ignored.
    static const QSet<QString> kKeys{"slot", "number", "incomingCall", "actionIn", "smsOut"};
    QList<JsonEntry> entries;
    QSet<int> seen;
    for (int i = 0; i < numbers.size(); ++i) {
        if (!numbers[i].isObject()) return fail(i, QStringLiteral("not an object"));
        const QJsonObject o = numbers[i].toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!kKeys.contains(it.key()))
                return fail(i, QStringLiteral("unknown field \"%1\"").arg(it.key()));
        JsonEntry e;
        const auto slot = WholeNumber(o.value("slot"), 1, NumbersMT::kMaxSlots);
        if (!slot) return fail(i, QStringLiteral("\"slot\" must be a whole number from 1 to 500"));
        e.slot = *slot;
        if (seen.contains(e.slot)) return fail(i, QStringLiteral("slot %1 appears twice").arg(e.slot));
        seen.insert(e.slot);
        if (!o.value("number").isString()) return fail(i, QStringLiteral("\"number\" must be a text"));
        e.number = o.value("number").toString();
        if (e.number.size() > NumbersMT::kNumberLength || !ValidNumberChars(e.number))
            return fail(i, QStringLiteral("\"number\" must be at most 19 digits or \"+\""));
        // Left out, the incoming-call action stays as the unit has it.
        if (o.contains("incomingCall")) {
            const auto call = WholeNumber(o.value("incomingCall"), 0, 15);
            if (!call) return fail(i, QStringLiteral("\"incomingCall\" must be a whole number from 0 to 15"));
            e.incomingCall = *call;
        } else {
            // -1 marks the incoming call as absent; the apply loop below then keeps the row's
            // value.
            e.incomingCall = -1;
        }
        const bool basic = e.slot <= NumbersMT::kBasicSlots;
        if (o.contains("actionIn")) {
            const QJsonValue a = o.value("actionIn");
            if (!a.isArray() || a.toArray().size() > 4)
                return fail(i, QStringLiteral("\"actionIn\" must be a list of up to 4 actions"));
            for (const QJsonValue& x : a.toArray()) {
                const auto v = WholeNumber(x, 0, 3);
                if (!v) return fail(i, QStringLiteral("an input action must be a whole number from 0 to 3"));
                // Slots 6-500 have no actions: zeros say just that and are accepted.
                if (!basic && *v != 0) return fail(i, QStringLiteral("slot %1 has no input actions").arg(e.slot));
                if (basic) e.actions.append(*v);
            }
        }
        if (o.contains("smsOut")) {
            const QJsonValue s = o.value("smsOut");
            if (!s.isArray() || s.toArray().size() > 3)
                return fail(i, QStringLiteral("\"smsOut\" must be a list of up to 3 flags"));
            for (const QJsonValue& x : s.toArray()) {
                int flag = 0;
                // A flag may be true or false, or the whole numbers 0 or 1.
                if (x.isBool()) {
                    flag = x.toBool() ? 1 : 0;
                } else if (const auto v = WholeNumber(x, 0, 1)) {
                    flag = *v;
                } else {
                    return fail(i, QStringLiteral("an output SMS flag must be true or false"));
                }
                if (!basic && flag != 0) return fail(i, QStringLiteral("slot %1 has no output SMS").arg(e.slot));
                if (basic) e.sms.append(flag);
            }
        }
        entries.append(e);
    }
    // Slots the unit does not have would be written to nowhere, and the unit still answers.
    if (session_.Identity().FirmwareVersion() != 0 && !HasAdditionalSlots()) {
        QStringList absent;
        for (const JsonEntry& e : entries)
            if (e.slot > NumbersMT::kBasicSlots) absent.append(QString::number(e.slot));
        if (!absent.isEmpty()) {
            if (error)
                *error = QStringLiteral("this unit has phone slots 1-5 only; slot %1 cannot be written")
                             .arg(absent.join(QStringLiteral(", ")));
            return false;
        }
    }

    // The table grows to the highest slot named, relying on row n holding slot n + 1 as InitTable
    // builds it: with 5 rows and slot 12 named, default rows for slots 6-12 are appended.
    int highest = 0;
    for (const JsonEntry& e : entries) highest = std::max(highest, e.slot);
    QList<NumbersMT::Row> extra;
    for (int slot = numbersMT_->Count() + 1; slot <= highest; ++slot)
        extra.append(NumbersMT::DefaultRow(slot));
    numbersMT_->AppendRows(extra);

    // The number is always replaced, the incoming call only when given, and actions and flags only
    // as far as the lists go, so "actionIn": [2, 1] sets inputs 1 and 2 and keeps 3 and 4. Each
    // imported row is marked for the next upload.
    for (const JsonEntry& e : entries) {
        const int row = numbersMT_->RowOfSlot(e.slot);
        if (row < 0) continue;
        NumbersMT::Row v = numbersMT_->At(row);
        v.number = e.number;
        if (e.incomingCall >= 0) v.incomingCall = e.incomingCall;
        int* actions[] = {&v.actionIn1, &v.actionIn2, &v.actionIn3, &v.actionIn4};
        for (int k = 0; k < e.actions.size(); ++k) *actions[k] = e.actions[k];
        int* sms[] = {&v.smsOut1, &v.smsOut2, &v.smsOut3};
        for (int k = 0; k < e.sms.size(); ++k) *sms[k] = e.sms[k];
        v.recIsChanged = 1;
        numbersMT_->Update(row, v);
    }
    return true;
}

}  // namespace corvex
