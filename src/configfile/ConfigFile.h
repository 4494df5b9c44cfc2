#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace corvex {

class DeviceSettings;
class PhoneNumbers;
class Session;

// The configuration file: the unit's setup as the write requests that would upload it, one per
// line, in code page 1251 with CR LF. Saving writes what the tool shows; reading applies every
// line locally, as if the unit had sent it. Neither sends anything to the unit.
class ConfigFile : public QObject {
    Q_OBJECT
public:
    ConfigFile(Session& session, DeviceSettings& settings, PhoneNumbers& numbers, QObject* parent = nullptr);

    // The file's text for the current settings and numbers: validation first (texts 346, 326
    // and 335 through the prompts), then each line taking the next message identifier. False
    // when validation failed; nothing was built then.
    bool BuildText(QByteArray* text);

    enum class SaveResult { Saved, Invalid, WriteFailed };
    // "Save all to file". The file is written whole or not at all: a file that exists is
    // replaced only after the new one was written completely. WriteFailed also shows the reason.
    SaveResult SaveAllToFile(const QString& path, QString* error = nullptr);

    // A text file as the editor holds it: code page 1251, or the Unicode its byte-order mark
    // names. False with the reason when it cannot be read.
    static bool ReadText(const QString& path, QString* text, QString* error);

    // "Read from file" after the text was loaded: the lines applied through the line feeder in
    // file mode, the phone grid frozen meanwhile, the first number row current afterwards.
    // Returns the number of lines applied.
    int ApplyText(const QString& text);
    // Reads the file and applies it; false with the reason when the file cannot be read (nothing
    // is applied then).
    bool LoadFile(const QString& path, QString* text, QString* error);

    // True while the lines of a file are being applied.

signals:
    // The phone grid stops repainting while many rows change.
    void applyingChanged(bool applying);
    // Loading a file hides the EN 81-28 notices.
    void templateNoticesHideRequested();

private:
    Session& session_;
    DeviceSettings& settings_;
    PhoneNumbers& numbers_;
};

}  // namespace corvex
