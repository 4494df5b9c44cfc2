/*
 * Builds the connection row: USB/COM radio buttons, an editable port box, Refresh, the lamp,
 * Open/Close and the busy indicator. The Open/Close button keeps its state in a "tag" property: 0
 * while it offers Open, 1 while it offers Close. ShowsClose and the Enter handler read that state.
 * RBClick keeps the COM controls' enabled state in step with the radio choice, and RefreshBtnClick
 * rebuilds the port list without losing typed text. The window calls ShowConnecting, ShowConnected
 * and ShowDisconnected as the link changes, while the panel only emits openCloseClicked and never
 * opens a port itself.
 */
#include "app/PortPanel.h"
#include "app/NamedControls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSignalBlocker>

#include "app/BusyIndicator.h"
#include "app/ButtonWidth.h"
#include "app/ConnectionLamp.h"

namespace corvex {
PortPanel::PortPanel(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("PortGB"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 8);
    row->setSpacing(8);
    usbPortRB_ = Named(new QRadioButton(QStringLiteral("USB"), this), "USBPortRB");
    comPortRB_ = Named(new QRadioButton(QStringLiteral("COM:"), this), "COMPortRB");
    usbPortRB_->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(usbPortRB_);
    group->addButton(comPortRB_);
    connect(usbPortRB_, &QRadioButton::clicked, this, &PortPanel::RBClick);
    connect(comPortRB_, &QRadioButton::clicked, this, &PortPanel::RBClick);

    comCBox_ = Named(new QComboBox(this), "ComCBox");
    // Pseudo-terminals and adapters the system does not list can be typed in.
    comCBox_->setEditable(true);
    // Names typed and confirmed with Enter are not added to the list, so the list holds only what
    // RefreshBtnClick found and findText matches only system ports.
    comCBox_->setInsertPolicy(QComboBox::NoInsert);
    // Wide enough for a long Unix device name plus room for the arrow and frame.
    comCBox_->setMinimumWidth(comCBox_->fontMetrics().horizontalAdvance(QStringLiteral("/dev/ttyUSB10")) +
                              50);
    comCBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Enter after typing a port opens it.
    connect(comCBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Enter acts only while the button is usable and offers Open, so Enter during a link or
        // while connecting never closes or reopens it.
        if (commOpenCloseBtn_->isEnabled() && !ShowsClose()) emit openCloseClicked();
    });
    refreshBtn_ = Named(new QPushButton(this), "RefreshBtn");
    ReserveTextWidth(refreshBtn_, {100});
    connect(refreshBtn_, &QPushButton::clicked, this, &PortPanel::RefreshBtnClick);
    comLed1_ = Named(new ConnectionLamp(this), "ComLed1");
    commOpenCloseBtn_ = Named(new QPushButton(this), "CommOpenCloseBtn");
    // 0 means the button offers Open; ShowConnected sets 1 and ShowDisconnected sets 0 again.
    commOpenCloseBtn_->setProperty("tag", 0);
    ReserveTextWidth(commOpenCloseBtn_, {101, 102});
    connect(commOpenCloseBtn_, &QPushButton::clicked, this, &PortPanel::openCloseClicked);
    prgImg_ = Named(new BusyIndicator(this), "PrgImg");

    row->addWidget(usbPortRB_);
    row->addWidget(comPortRB_);
    row->addWidget(comCBox_, 1);
    row->addWidget(refreshBtn_);
    row->addSpacing(4);
    row->addWidget(comLed1_);
    row->addWidget(commOpenCloseBtn_);
    row->addWidget(prgImg_);
    // USB is checked and nothing is typed yet, so the refresh fills the list but selects nothing;
    // the next two lines make sure the box also shows no text.
    RefreshBtnClick();
    comCBox_->setCurrentIndex(-1);
    comCBox_->setEditText(QString());
}

bool PortPanel::UsbChosen() const { return usbPortRB_->isChecked(); }
bool PortPanel::ComChosen() const { return comPortRB_->isChecked(); }
QString PortPanel::PortName() const { return comCBox_->currentText().trimmed(); }
bool PortPanel::ShowsClose() const { return commOpenCloseBtn_->property("tag").toInt() == 1; }

void PortPanel::ChooseCom(const QString& portName) {
    comPortRB_->setChecked(true);
    // setChecked does not emit clicked, so RBClick is called by hand; the name is set afterwards
    // because RBClick may pick the first listed port when the box is empty.
    RBClick();
    comCBox_->setEditText(portName);
}

void PortPanel::ChooseStart(bool usb, const QString& storedPortName) {
    (usb ? usbPortRB_ : comPortRB_)->setChecked(true);
    // The stored name is used only for COM and only when the box is still empty. A listed name is
    // selected, an unlisted one (say a pseudo-terminal) is shown as typed text.
    if (!usb && !storedPortName.isEmpty() && comCBox_->currentText().isEmpty()) {
        const int at = comCBox_->findText(storedPortName);
        if (at >= 0)
            comCBox_->setCurrentIndex(at);
        else
            comCBox_->setEditText(storedPortName);
    }
    RBClick();
}

void PortPanel::RBClick() {
    const bool com = comPortRB_->isChecked();
    comCBox_->setEnabled(com);
    comLed1_->setEnabled(com);
    refreshBtn_->setEnabled(com);
    if (com) {
        // Choosing COM with an empty box takes the first listed port; text already there is kept.
        if (comCBox_->currentText().isEmpty() && comCBox_->count() > 0) comCBox_->setCurrentIndex(0);
    } else {
        // USB needs no port name, so the box is cleared.
        comCBox_->setCurrentIndex(-1);
        comCBox_->setEditText(QString());
    }
}

void PortPanel::RefreshBtnClick() {
    // The text is taken before clear() wipes it; the blocker silences the box's signals until the
    // end of this method.
    const QString typed = comCBox_->currentText();
    const QSignalBlocker quiet(comCBox_);
    comCBox_->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        const QString name = info.portName();
#else
        // Outside Windows the full device path is listed, since a bare name cannot be opened
        // there.
        const QString name = info.systemLocation();
#endif
        comCBox_->addItem(name);
        QString about = info.description();
        // The tooltip is the description, then " - " and the manufacturer unless the description
        // already contains it.
        if (!info.manufacturer().isEmpty() && !about.contains(info.manufacturer()))
            about += (about.isEmpty() ? QString() : QStringLiteral(" - ")) + info.manufacturer();
        if (!about.isEmpty()) comCBox_->setItemData(comCBox_->count() - 1, about, Qt::ToolTipRole);
    }
    // With text typed before, a listed match is selected, otherwise the text stays. With nothing
    // typed, COM takes the first port and USB keeps the box empty.
    if (!typed.isEmpty()) {
        const int at = comCBox_->findText(typed);
        if (at >= 0)
            comCBox_->setCurrentIndex(at);
        else
            comCBox_->setEditText(typed);
    } else if (comPortRB_->isChecked() && comCBox_->count() > 0) {
        comCBox_->setCurrentIndex(0);
    } else {
        comCBox_->setCurrentIndex(-1);
    }
}

void PortPanel::LockChoice() {
    for (QWidget* w : {static_cast<QWidget*>(usbPortRB_), static_cast<QWidget*>(comPortRB_),
                       static_cast<QWidget*>(comCBox_), static_cast<QWidget*>(refreshBtn_)})
        w->setEnabled(false);
}

// Open/Close is disabled so a second click cannot start another link before this one settles.
void PortPanel::ShowConnecting() {
    commOpenCloseBtn_->setEnabled(false);
    LockChoice();
    LightLampForLink();
}

void PortPanel::ShowConnected(const QString& closeCaption) {
    // Open/Close is not re-enabled here; SetOpenCloseEnabled does that once the after-connect work
    // ends.
    LockChoice();
    commOpenCloseBtn_->setProperty("tag", 1);
    commOpenCloseBtn_->setText(closeCaption);
}

void PortPanel::ShowDisconnected(const QString& openCaption) {
    prgImg_->SetRunning(false);
    usbPortRB_->setEnabled(true);
    comPortRB_->setEnabled(true);
    // The port box and Refresh come back only for COM; the USB choice keeps them disabled, as
    // RBClick does.
    const bool com = comPortRB_->isChecked();
    refreshBtn_->setEnabled(com);
    comCBox_->setEnabled(com);
    comLed1_->SetLit(false);
    commOpenCloseBtn_->setProperty("tag", 0);
    commOpenCloseBtn_->setText(openCaption);
    commOpenCloseBtn_->setEnabled(true);
}

void PortPanel::SetOpenCloseEnabled(bool enabled) { commOpenCloseBtn_->setEnabled(enabled); }
void PortPanel::SetOpenCloseCaption(const QString& caption) { commOpenCloseBtn_->setText(caption); }
void PortPanel::LightLampForLink() { comLed1_->SetLit(comPortRB_->isChecked()); }

QList<QWidget*> PortPanel::TabChain() const {
    // The lamp and the busy indicator take no focus and are left out.
    return {usbPortRB_, comPortRB_, comCBox_, refreshBtn_, commOpenCloseBtn_};
}

}  // namespace corvex
