#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "firmware/PositionKey.h"

namespace corvex {

// What a firmware update needs besides the file: the position key and the stored 7-character
// constant of the archive password, which come from the maker of the units and are never
// built into the program, and the time a unit may stay silent during a transfer.
// Kept in the [Firmware] section of "QVTool.ini":
//   PositionKey=k0,k1,...,k11      (12 decimal values 0-255)
//   PasswordConstant=xxxxxxx       (7 characters)
//   StallTimeoutSeconds=30
// The command line's --fw-key and --fw-password-constant take precedence.
struct FirmwareSettings {
    static constexpr int kPasswordLength = 7;
    static constexpr int kDefaultStallSeconds = 30;

    std::optional<PositionKey> key;
    QByteArray passwordConstant;  // 8-bit, exactly 7 bytes when set
    int stallSeconds = kDefaultStallSeconds;
    QString iniPath;  // where they were read from (named when they are missing)

    bool HasKeys() const { return key.has_value() && passwordConstant.size() == kPasswordLength; }

    // Reads the [Firmware] section; overrides win when not empty. A malformed value is an
    // error (nothing is guessed); an absent one leaves the keys unset.
    static FirmwareSettings Load(const QString& iniPath, const QString& keyOverride,
                                 const QString& constantOverride, QString* error);
    static std::optional<PositionKey> ParseKey(const QString& text, QString* error);
    static std::optional<QByteArray> ParseConstant(const QString& text, QString* error);
    // Says what to configure when the keys are missing: the INI keys and, for the command line,
    // its options.
    static QString MissingKeysMessage(const QString& iniPath, bool commandLine = true);
    // Where the desktop program keeps "QVTool.ini", for tools that run without its window.
    static QString DefaultIniPath();
};

}  // namespace corvex
