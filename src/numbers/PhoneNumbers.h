#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QObject>

#include <utility>

class QIODevice;

namespace corvex {

class ActionInsMT;
class FrameFields;
class IncomingCallMT;
class NumbersMT;
class Operation;
class Session;
class TPhoneSettings;

// The phone-number table of the unit (slots 1..500) and every operation on it: the table model
// NumbersMT, its lookup lists, the read and write commands, read all / read first five /
// upload changes, validation. A feature on the Session: it registers its handlers and its connect
// step itself.
//
// The plain operations (ReadAll, ReadFirstFive, ReadList, UploadChanges, WriteAll) show nothing
// on success; the button operations (ReadAllNumsBtnClickClick, UploadAllNumsBtnClick,
// ReadFirstFiveBtnClick and the per-row buttons) add the busy guard and the messages.
class PhoneNumbers : public QObject {
    Q_OBJECT
public:
    static constexpr int kListEnd = 500;

    explicit PhoneNumbers(Session& session, QObject* parent = nullptr);
    ~PhoneNumbers() override;

    NumbersMT& Model() { return *numbersMT_; }
    const NumbersMT& Model() const { return *numbersMT_; }
    IncomingCallMT& IncomingCalls() { return *incomingCallMT_; }
    ActionInsMT& InputActions() { return *actionInsMT_; }

    // Registers the number commands (138..155, 164/166) with the session's dispatcher.

    // Empties the table (disconnect, boot loader, after-connect start).
    void Clear();
    // Slots 1-5; with additionalSlots also 6-500 where the firmware and hardware have them.
    // Stays empty while no firmware version is known.
    void InitTable(bool additionalSlots);
    // Firmware 2.12 and hardware 2.2 or later keep the additional slots 6-500.
    bool HasAdditionalSlots() const;

    // "Read all": the list read on firmware 4 and later, else slot by slot. True on success.
    // No busy guard and no message (the read of the whole setup calls it).
    bool ReadAll();
    // Slots 1-5 in order, stopping at the first failure (after connecting to firmware below 4).
    // Sends no identity request; the button does.
    bool ReadFirstFive();
    // The whole list (firmware 4 and later).
    bool ReadList();
    // Validates every number (texts 346, 326 through the prompts) and sends the changed rows.
    // This is step 2 of the upload of everything.
    bool UploadChanges();
    // Validates, then writes every row's write line (no CRC trailer) to an open file.
    bool WriteAll(QIODevice& file);

    // Buttons of the grid. Read all and upload changes take the busy guard and report 305 / 304;
    // read first five re-reads the identity and reports 342.
    bool ReadAllNumsBtnClickClick();
    bool UploadAllNumsBtnClick();
    bool ReadFirstFiveBtnClick();
    // Per-row buttons: no guard, no message; the upload checks the number's characters (326)
    // and leaves REC_IS_CHANGED alone.
    bool NumbersGridDBTableViewREAD_BTNPropertiesButtonClick(int row);
    bool NumbersGridDBTableViewUPLOAD_BTNPropertiesButtonClick(int row);

    // The write request of one slot: the frame ready for sending, or with forFile the plain
    // line. Empty when the slot is absent or refused (no primary number before firmware 4,
    // text 346 shown). Takes the next message identifier in both cases.
    QByteArray BuildWriteLine(int slot, bool forFile);
    // Texts 346 and 326 through the prompts; the failing row becomes the current row.
    bool ValidateAll();
    // Empty, or nothing but digits and "+".
    static bool ValidNumberChars(const QString& number);

    // Rows the next ReadAll (false) or UploadChanges (true) goes through.
    int Planned(bool upload) const;
    // The last read or upload of the table was stopped by the user.
    bool LastCancelled() const { return cancelled_; }

    // How far the last read or upload of the table got: done and total (changed rows for an
    // upload, slots for a read).
    std::pair<int, int> LastProgress() const { return lastProgress_; }
    // The last UploadChanges stopped at its check of the numbers (the user was told why).
    bool LastRefusedByCheck() const { return validationFailed_; }

    // The incoming-call and input-action texts in the session's language (and the grid's
    // captions); the window calls this on a language change.
    void RetranslateLookups();

    // Non-empty slots as {"slot", "number", "incomingCall"} and, for slots 1-5, "actionIn"
    // [in1..in4] and "smsOut" [out1..out3] (booleans).
    QJsonArray ToJson() const;
    // Sets the slots present (extending the table up to the highest slot) and marks them
    // changed. Bad input: false with the reason in *error and no change at all.
    bool FromJson(const QJsonArray& numbers, QString* error);

signals:
    // Rows read or uploaded so far of a long operation; done == total at its end.
    void progress(int done, int total);
    // A read of many rows runs: hourglass, no grid repaint.
    void readingChanged(bool reading);
    // The EN 81-28 notices are hidden by every read or upload of the table.
    void templateNoticesHideRequested();

private:
    void RegisterHandlers();
    class ReadingScope;

    void HandleBasic(int slot, const FrameFields& f);
    void HandleAdditional(const FrameFields& f);
    void HandleList(const FrameFields& f);
    void Apply(const TPhoneSettings& entry, bool changed);
    bool ReadSlot(int slot);
    bool ReadBasicSlots(int progressTotal);
    bool ListModeA() const;
    bool Send(const QByteArray& frame, quint16 requiredCmd);
    void RebuildIncomingCalls();

    Session& session_;
    IncomingCallMT* incomingCallMT_;
    ActionInsMT* actionInsMT_;
    NumbersMT* numbersMT_;
    // Where the list read continues; set by every list reply.
    quint16 nextListIndex_ = 0;
    int readingDepth_ = 0;
    std::pair<int, int> lastProgress_{0, 0};
    bool cancelled_ = false;
    // The operation this table's own read or upload runs as (none inside the large read or
    // upload, which reports the table's rows itself).
    Operation* operation_ = nullptr;
    class OperationRun;
    // The user asked to stop: no further request goes out.
    bool Stopping();
    QString OutcomeText(bool upload) const;
    bool validationFailed_ = false;
};

}  // namespace corvex
