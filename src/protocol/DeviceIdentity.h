#pragma once

#include <QObject>
#include <QString>

#include "protocol/Gating.h"
#include "protocol/Versions.h"

namespace corvex {

class Dispatcher;
class FrameFields;

// What the connected device says it is: the identity text with its firmware and hardware
// versions and boot-loader mode, the serial number, SIM and operator identifiers. The
// versions keep their last reading between connections.
class DeviceIdentity : public QObject {
    Q_OBJECT
public:
    explicit DeviceIdentity(QObject* parent = nullptr);

    // Commands 90, 94, 96, 104. usbLink tells the handler whether USB is the open link.
    void RegisterHandlers(Dispatcher& dispatcher, std::function<bool()> usbLink);

    double FirmwareVersion() const { return versions_.firmware; }
    double HardwareVersion() const { return versions_.hardware; }
    bool BootloaderMode() const { return bootloaderMode_; }
    const Versions& GetVersions() const { return versions_; }
    bool FwAtLeast(double x) const { return versions_.FwAtLeast(x); }
    bool HwAtLeast(double x) const { return versions_.HwAtLeast(x); }
    bool HasInputs34() const { return versions_.HasInputs34(); }
    const Gating& CurrentGating() const { return gating_; }

    QString IdentityText() const { return identityText_; }
    QString SerialNumber() const { return serialNumber_; }
    QString SimId() const { return simId_; }
    QString OperatorId() const { return operatorId_; }
    // The unit gave the identifier since the fields were last cleared (an empty answer counts:
    // a unit without a SIM card has no SIM identifier).
    bool SerialNumberKnown() const { return serialKnown_; }
    bool SimIdKnown() const { return simKnown_; }
    bool OperatorIdKnown() const { return operatorKnown_; }
    // Size of a firmware transfer block: 256, or 2048 over USB and in the boot loader.
    int TransferBlockSize() const { return transferBlockSize_; }
    void SetTransferBlockSize(int size) { transferBlockSize_ = size; }

    void HandleIdentity(const FrameFields& f, bool usbLink);
    void SetSerialNumber(const QString& serial);
    void SetSimId(const QString& id);
    void SetOperatorId(const QString& id);
    // The identifier fields are cleared when the panel shows no device.
    void ClearFields();

    // For tests and the command-line tool's offline use.
    void SetVersions(double firmware, double hardware, bool bootloader);

signals:
    // The boot-loader text empties the phone table.
    void numberTableCleared();
    // Every identity reply empties the event table.
    void eventTableCleared();
    // After the caption and the gating were applied.
    void identityApplied();
    void fieldsChanged();

private:
    Versions versions_;
    bool bootloaderMode_ = false;
    Gating gating_ = Gating::Compute({});
    QString identityText_;
    QString serialNumber_;
    QString simId_;
    QString operatorId_;
    bool serialKnown_ = false;
    bool simKnown_ = false;
    bool operatorKnown_ = false;
    int transferBlockSize_ = 0;
};

}  // namespace corvex
