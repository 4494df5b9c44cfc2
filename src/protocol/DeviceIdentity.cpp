/*
 * Keeps what the unit says about itself. The identity reply (command 90) sets the versions,
 * boot-loader mode, identity text and transfer block size, and then recomputes the gating.
 * Commands 94, 96 and 104 fill the serial, SIM and operator fields. Each change is announced by a
 * signal so that the window and the tables can follow. SetVersions takes the same path to the
 * gating without a frame.
 */
#include "protocol/DeviceIdentity.h"

#include <QRegularExpression>

#include "protocol/Dispatcher.h"
#include "protocol/FrameFields.h"

namespace corvex {
namespace {

// The four characters after a marker hold the version ("4.21", "4.3 "); anything that is not
// a plain decimal number there fails the identity line.
double VersionAfter(const QString& text, const QString& marker) {
    const qsizetype at = text.indexOf(marker);
    // A missing marker gives an empty string, which the pattern rejects, so the line fails instead
    // of reading as version 0; "FW: 4.21x" keeps the four characters "4.21".
    const QString digits = at < 0 ? QString() : text.mid(at + marker.size(), 4).trimmed();
    static const QRegularExpression kNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!kNumber.match(digits).hasMatch())
        throw FrameError("identity: no version number after " + marker.toStdString());
    return digits.toDouble();
}

}  // namespace

DeviceIdentity::DeviceIdentity(QObject* parent) : QObject(parent) {}

void DeviceIdentity::RegisterHandlers(Dispatcher& dispatcher, std::function<bool()> usbLink) {
    // usbLink is asked at each identity reply, not at registration; an empty function counts as no
    // USB link.
    dispatcher.Register(90, [this, usbLink](const FrameFields& f) { HandleIdentity(f, usbLink && usbLink()); });
    dispatcher.Register(94, [this](const FrameFields& f) { SetSerialNumber(f.Text(2)); });
    dispatcher.Register(96, [this](const FrameFields& f) { SetSimId(f.Text(2)); });
    dispatcher.Register(104, [this](const FrameFields& f) { SetOperatorId(f.Text(2)); });
}

void DeviceIdentity::HandleIdentity(const FrameFields& f, bool usbLink) {
    // The block size is reset before parsing. A boot-loader line or a USB link raises it to 2048
    // below. If VersionAfter throws, the block size stays 256 and the identity text, gating and
    // signals after it are skipped.
    transferBlockSize_ = 256;
    const QString text = f.Text(2);
    const QString line = QString::fromLatin1(f.Line());
    if (text.contains(QLatin1String("BOOTLOADER"))) {
        bootloaderMode_ = true;
        // A boot-loader reply drops the known versions. Only the hardware version is read back,
        // and it comes from the whole line rather than from piece 2.
        versions_ = {};
        emit numberTableCleared();
        if (text.contains(QLatin1String("FW VER.")))
            versions_.hardware = VersionAfter(line, QStringLiteral("HW VER."));
    } else {
        bootloaderMode_ = false;
        // "FW: " wins over "SG ". A text with neither marker keeps the firmware version from the
        // last reading.
        if (text.contains(QLatin1String("FW: ")))
            versions_.firmware = VersionAfter(text, QStringLiteral("FW: "));
        else if (text.contains(QLatin1String("SG ")))
            versions_.firmware = VersionAfter(text, QStringLiteral("SG "));
        if (text.contains(QLatin1String("HW: "))) versions_.hardware = VersionAfter(text, QStringLiteral("HW: "));
    }
    identityText_ = text;
    if (line.contains(QLatin1String("BOOTLOADER")) || usbLink) transferBlockSize_ = 2048;
    gating_ = Gating::Compute(versions_);
    emit eventTableCleared();
    emit identityApplied();
}

void DeviceIdentity::SetSerialNumber(const QString& serial) {
    serialNumber_ = serial;
    serialKnown_ = true;
    emit fieldsChanged();
}

void DeviceIdentity::SetSimId(const QString& id) {
    simId_ = id;
    simKnown_ = true;
    emit fieldsChanged();
}

void DeviceIdentity::SetOperatorId(const QString& id) {
    operatorId_ = id;
    operatorKnown_ = true;
    emit fieldsChanged();
}

void DeviceIdentity::ClearFields() {
    serialNumber_.clear();
    simId_.clear();
    operatorId_.clear();
    serialKnown_ = simKnown_ = operatorKnown_ = false;
    emit fieldsChanged();
}

void DeviceIdentity::SetVersions(double firmware, double hardware, bool bootloader) {
    versions_ = {firmware, hardware};
    bootloaderMode_ = bootloader;
    gating_ = Gating::Compute(versions_);
    emit identityApplied();
}

}  // namespace corvex
