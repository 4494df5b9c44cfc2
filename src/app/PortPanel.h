#pragma once

#include <QGroupBox>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace corvex {

class BusyIndicator;
class ConnectionLamp;

// The connection panel: USB or a COM port (a name from the list or typed), Refresh, the lamp,
// Open/Close and the busy indicator. It shows the link's state; what Open and Close do is the
// window's (unsaved edits, a running firmware update).
class PortPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PortPanel(QWidget* parent = nullptr);

    void RBClick();
    void RefreshBtnClick();

    bool UsbChosen() const;
    bool ComChosen() const;
    // The port name typed or chosen, trimmed.
    QString PortName() const;
    // Chooses "COM:" with the given name.
    void ChooseCom(const QString& portName);
    // The port choice at start: USB when asked for and a unit is there, else COM with the name
    // remembered.
    void ChooseStart(bool usb, const QString& storedPortName);
    // Open/Close shows Close (the link is up or coming up).
    bool ShowsClose() const;

    // The port choice and Refresh cannot be used (a link, or an update holding the port).
    void LockChoice();
    void ShowConnecting();
    void ShowConnected(const QString& closeCaption);
    void ShowDisconnected(const QString& openCaption);
    // Open/Close usable (false while the after-connect sequence runs).
    void SetOpenCloseEnabled(bool enabled);
    void SetOpenCloseCaption(const QString& caption);
    // The lamp lights for a COM link only.
    void LightLampForLink();

    BusyIndicator* Busy() const { return prgImg_; }
    // The panel's controls in their tab order.
    QList<QWidget*> TabChain() const;

signals:
    void openCloseClicked();

private:
    QRadioButton* usbPortRB_ = nullptr;
    QRadioButton* comPortRB_ = nullptr;
    QComboBox* comCBox_ = nullptr;
    QPushButton* refreshBtn_ = nullptr;
    ConnectionLamp* comLed1_ = nullptr;
    QPushButton* commOpenCloseBtn_ = nullptr;
    BusyIndicator* prgImg_ = nullptr;
};

}  // namespace corvex
