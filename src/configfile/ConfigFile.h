#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "settings/SettingsGroup.h"

namespace corvex {

class DeviceSettings;
class PhoneNumbers;
class Session;

// The configuration file: the unit's setup as the write requests that would upload it, one per
// line, in code page 1251 with CR LF, after one comment line naming the unit. Saving writes what
// the tool shows; loading checks every line first and applies only configuration write lines
// (as if the unit had sent them), or nothing when a value is bad. Neither sends anything.
class ConfigFile : public QObject {
    Q_OBJECT
public:
    // Larger files are refused before they are read whole.
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    ConfigFile(Session& session, DeviceSettings& settings, PhoneNumbers& numbers, QObject* parent = nullptr);

    // How a save treats the groups whose values are not the unit's.
    struct SaveOptions {
        // A backup: only values this unit reported since the link came up count; a group set
        // from a file or left at its default is missing. Otherwise a group the user or a file
        // set counts too (the window saves what it shows).
        bool unitValuesOnly = false;
        // A missing group is left out and named in the file as not read (a file that is not
        // loaded as complete) instead of failing the save.
        bool markMissing = false;
    };

    // The file's text for the current settings and numbers, each line taking the next message
    // identifier. Every text goes as the unit holds it (code page 1251), without the questions
    // an upload asks, and nothing an upload would refuse keeps a backup from being written. A
    // value holding "//" would be cut when read back: its line is left out and the user warned.
    // The groups in `missing` are left out and named in a comment line after the first.
    void BuildText(QByteArray* text, const QList<GroupId>& missing = {});
    // The unit's groups a save with these options would find missing, in the order of the tabs.
    QList<GroupId> MissingGroups(const SaveOptions& options) const;

    enum class SaveResult { Saved, Incomplete, WriteFailed };
    // "Save all to file". The file is written whole or not at all: a file that exists is
    // replaced only after the new one was written completely. Incomplete: groups are missing
    // and not to be marked; nothing was written. Failures also show the reason.
    SaveResult SaveAllToFile(const QString& path, QString* error, const SaveOptions& options);
    SaveResult SaveAllToFile(const QString& path, QString* error = nullptr) {
        return SaveAllToFile(path, error, SaveOptions{});
    }

    // The comment line that names the groups a file lacks because its unit did not answer them.
    static const QString kNotReadMark;

    // A text file as the editor holds it: the Unicode its byte-order mark names, UTF-8 when it
    // is valid UTF-8 with non-ASCII bytes (said in *note), otherwise code page 1251. False with
    // the reason when it cannot be read, is larger than kMaxFileBytes or is not text.
    static bool ReadText(const QString& path, QString* text, QString* error, QString* note = nullptr);

    struct LoadOptions {
        bool withName = false;  // the device-name line is applied too
        QString fileName;       // how lines are named in the report ("unit.txt:12: ...")
        // A file that names groups as not read from its unit is applied for what it holds;
        // otherwise it is refused, since it is not a complete backup.
        bool allowMissing = false;
    };
    // What a load did, by file and line.
    struct LoadReport {
        QString refusal;         // the whole file was refused (not read, JSON, nothing to apply)
        QStringList errors;      // "FILE:LINE: reason": a bad value; nothing was applied
        QStringList ignored;     // "FILE:LINE: ignored: reason"
        QStringList notes;       // encoding, firmware band, device name
        QString deviceName;      // the name the file holds, if any
        QString serial;          // the serial number its first line names, if any
        bool nameApplied = false;
        int applied = 0;
        int ignoredCount = 0;
        bool Ok() const { return refusal.isEmpty() && errors.isEmpty(); }
        // "N lines applied, M ignored"
        QString Summary() const;
        // Notes, ignored lines, errors or the refusal, then the summary.
        QStringList Lines() const;
    };

    // Checks the lines of a loaded text and, when no value is bad, applies the configuration
    // lines through the dispatcher, the phone grid frozen meanwhile and its first row current
    // afterwards.
    LoadReport ApplyText(const QString& text, const LoadOptions& options);
    // The same checks, nothing applied.
    LoadReport CheckText(const QString& text, const LoadOptions& options);
    // Reads the file and applies it. *text gets the file's text when it could be read.
    LoadReport LoadFile(const QString& path, const LoadOptions& options, QString* text = nullptr);
    // Every check of LoadFile against the connected unit, nothing applied: Ok() when a load
    // would apply the file (before the unit's settings are read, for instance).
    LoadReport CheckFile(const QString& path, const LoadOptions& options);

    // Every available group's values as the tool holds them, to see which groups a load changed.
    using GroupValues = QHash<GroupId, QStringList>;
    GroupValues TakeGroupValues() const;
    // Writes only what differs from the unit: the groups given and the phone slots given (every
    // other slot loses its change mark), the name first, then the slots, then the groups. The
    // Latin question of a name comes only when the name is among the groups. False with how far
    // it got in *outcome.
    bool UploadDiffering(const QList<GroupId>& groups, const QSet<int>& phoneSlots, QString* outcome = nullptr);

    // What the tool holds that differs from the unit.
    struct Differences {
        QList<GroupId> groups;  // in the order of the upload of everything
        QSet<int> phoneSlots;
        bool Empty() const { return groups.isEmpty() && phoneSlots.isEmpty(); }
    };

    // A file applied to a connected unit keeps the unit as it was before the first such load
    // until the upload below, a change of the link, or any read or upload of the settings, the
    // phone table or a script (then the pages again show what the unit holds, or the unit got
    // what they show).
    bool LoadPending() const { return unitBeforeLoad_ != nullptr; }
    void ForgetLoad() { unitBeforeLoad_.reset(); }
    // What the loaded files changed against the unit; empty without a pending load.
    Differences LoadedDifferences() const;
    // Writes only what differs from the unit before the load (UploadDiffering): used once,
    // whatever the result. One operation of the session, stopped between requests on Cancel.
    bool UploadLoaded(QString* outcome = nullptr);
    // The large "Upload to device" of the window: after a load, only what differs (the result
    // told through the prompts); otherwise the upload of everything.
    bool UploadToDevice();

signals:
    // The phone grid stops repainting while many rows change.
    void applyingChanged(bool applying);
    // Loading a file hides the EN 81-28 notices.
    void templateNoticesHideRequested();

private:
    LoadReport Check(const QString& text, const LoadOptions& options, bool apply);
    LoadReport FromFile(const QString& path, const LoadOptions& options, bool apply, QString* text);

    Session& session_;
    DeviceSettings& settings_;
    PhoneNumbers& numbers_;
    // The unit as the tool knows it: every group's values and every phone slot. Groups and
    // slots the user changed without uploading them are not the unit's: they count as
    // differing whatever a file holds.
    struct UnitState {
        GroupValues groups;
        QHash<int, QStringList> slotValues;  // what a slot's write carries, by slot
        QSet<GroupId> editedGroups;
        QSet<int> editedSlots;
    };
    UnitState TakeUnitState() const;
    Differences DifferingFrom(const UnitState& unit) const;

    std::unique_ptr<UnitState> unitBeforeLoad_;
    bool declined_ = false;  // the last upload stopped at a question the user answered No
};

}  // namespace corvex
