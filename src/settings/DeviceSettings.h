#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "settings/SettingsGroup.h"

class QIODevice;

namespace corvex {

class InOutGroups;
class Operation;
class Session;
class SettingField;
class SetupGroups;

// The settings of the "Device Setup" and "In/Out" tabs: their models, the reply handlers, the
// write builders, the single-group buttons and the read-all / upload-all operations. Owned by
// the aggregate on top of the Session; the window and the command-line tool drive it.
class DeviceSettings : public QObject {
    Q_OBJECT
public:
    // The large read and upload take the phone table in the middle; the table is a feature of
    // its own, handed in by whoever owns both.
    struct NumberTableSteps {
        std::function<bool()> readAll;
        std::function<bool()> uploadChanges;
        // How far the last of the two got: done and total (changed rows, or list slots).
        std::function<std::pair<int, int>()> progress;
        // The upload stopped at its own check of the numbers (the user was told), not at the unit.
        std::function<bool()> refusedByCheck;
        // Rows the coming read (false) or upload (true) will go through, for the progress.
        std::function<int(bool upload)> planned;
    };
    void SetNumberTableSteps(NumberTableSteps steps) { numberTable_ = std::move(steps); }

    explicit DeviceSettings(Session& session, QObject* parent = nullptr);
    ~DeviceSettings() override;

    SetupGroups& Setup() { return *setup_; }
    InOutGroups& InOut() { return *inOut_; }
    // The model of a control by its object name; null when there is none.
    SettingField* Field(const QString& controlName) const { return fields_.value(controlName); }
    QList<SettingField*> Fields() const { return fields_.values(); }

    const QList<SettingsGroup>& Groups() const { return groups_; }
    const SettingsGroup& Group(GroupId id) const;
    // The connected unit has the group (by its firmware and hardware versions).
    bool Available(GroupId id) const;

    // The write request of a group. Without a file: the frame ready to send (a "," and the CRC
    // trailer added). With a file: the line is written there, plain, with CR LF, and returned.
    // Either way the next message identifier is taken. A file gets every text as the unit holds
    // it, without a question; a frame is empty when the user declined the Latin form of a name
    // (nothing is sent then).
    QByteArray BuildWriteLine(GroupId id, QIODevice* file = nullptr);

    bool PowerSupplyCheck();

    // One group: read request R + 1 awaiting R, or the write request awaiting its
    // acknowledgement.
    bool ReadGroup(GroupId id);
    // *declined (when given) tells whether it stopped at a question the user answered No.
    bool UploadGroup(GroupId id, bool* declined = nullptr);
    // The shared handlers of the groups' "Read from device" and "Upload to device" buttons;
    // the button's object name identifies the group. False when a request failed or the
    // button is unknown.
    bool ReadBtnsClick(const QString& button);
    bool UploadBtnsClick(const QString& button);

    bool ReadAllSetup();
    bool UploadAllSetup();
    bool ReadAllInOut();
    bool UploadAllInOut();
    // The large "Read from device" / "Upload to device" buttons of both tabs. Each is one
    // operation of the session ("read all", "upload all"): progress over groups and phone rows,
    // stopped between requests when the user cancels it.
    bool ReadSetupBtnClick();
    bool UploadSetupBtnClick();
    // Rows of the phone table done so far in the running large read or upload.
    void NumberTableProgress(int done, int total);

    // How far the last large read or upload got.
    struct Progress {
        int groupsDone = 0;
        int groupsTotal = 0;
        int numbersDone = 0;
        int numbersTotal = 0;
    };
    // Empty after a large read or upload that completed; otherwise what ended it and how far
    // it got (also shown through the prompts, unless the user stopped it at a question).
    QString LastOutcome() const { return outcome_; }
    // The last large upload ended at a question the user answered No, not at the unit.
    bool LastDeclined() const { return declined_; }
    // The last large read or upload was stopped by the user.
    bool LastCancelled() const { return cancelled_; }
    // Settings the user changed since they were last read or uploaded.
    bool HasEdits() const { return !edited_.isEmpty(); }
    bool Edited(GroupId id) const { return edited_.contains(id); }

    // The settings dump that units of firmware 4 and later send in one stream, read after
    // connecting before the number list. The feature that collects it is handed in; without one
    // the groups are read one by one.
    // A group the dump lacks is then asked for on its own, so that no page shows a default as
    // the unit's value; the result is that of the dump (see UnreadGroups for what is still
    // missing).
    bool ReadSettingsDump();
    void SetSettingsDumpReader(std::function<bool()> reader) { dumpReader_ = std::move(reader); }

    // The group holds what this unit reported since the link came up: not a default, not a
    // file's value, not another unit's. (A value the user changed since still counts as read.)
    // A group whose values all came in another group's report (the output triggers of
    // generation 4 travel in the output frames too) counts as read.
    bool ReadThisConnection(GroupId id) const;
    // The groups this unit has that were not read since the link came up, in the order of the
    // tabs; empty when every group is the unit's.
    QList<GroupId> UnreadGroups() const;
    // Of those, the ones that hold only defaults: not set from a file or by the user either.
    QList<GroupId> UnknownGroups() const;
    // Asks for each of the unit's groups not read yet, one at a time; false when one still
    // could not be read (stopped at a lost link or at the user's Stop).
    bool ReadUnreadGroups();
    // While set, the replies the dispatcher hands over are lines of a file, not the unit's
    // words: the groups they set no longer count as read.
    void SetReplayingFile(bool replaying) { replayingFile_ = replaying; }

signals:
    // The EN 81-28 template notices go away after every settings button.
    void templateNoticesHideRequested();
    // The voice-recording controls go back to their unknown state before the recorder is
    // queried.
    void voiceControlsResetRequested();
    void focusRequested(const QString& controlName);
    // Settings groups done so far of the running large read or upload.
    void groupProgress(int done, int total);

private:
    bool Request(quint16 cmd, quint16 reply);
    bool ReadCounted(GroupId id);
    bool UploadCounted(GroupId id);
    int ReadGroupCount() const;
    int UploadGroupCount() const;
    QString Outcome(bool upload) const;
    QString HowFar(bool upload) const;
    // The user asked to stop the running operation: no further request goes out.
    bool Stopping();
    void ReportProgress();
    bool ReadInputs();
    bool UploadInputs();
    const SettingsGroup* GroupOfButton(const QString& button, bool upload) const;

    Session& session_;
    NumberTableSteps numberTable_;
    std::function<bool()> dumpReader_;
    SetupGroups* setup_;
    InOutGroups* inOut_;
    QList<SettingsGroup> groups_;
    QHash<QString, SettingField*> fields_;
    QSet<GroupId> known_;   // read from this unit or set by the user since connecting
    QSet<GroupId> edited_;  // set by the user and not read or uploaded since
    // The values a group writes, on the connected unit.
    QList<const SettingField*> FieldsOf(GroupId id) const;

    QSet<const SettingField*> readFields_;  // reported by this unit since connecting
    bool replayingFile_ = false;
    Progress progress_;
    QString outcome_;
    bool declined_ = false;
    bool cancelled_ = false;
    Operation* operation_ = nullptr;  // the running large read or upload
};

}  // namespace corvex
