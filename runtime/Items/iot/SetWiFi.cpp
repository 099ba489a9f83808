/*
 * Runs a form for the Wi-Fi settings of an IoT module. Reports arrive through IOTProtocol's
 * signal_Wifi_info in slot_ValueChanged, which keeps them in m_reported and shows them in the
 * value labels. "Set" builds a frame from the boxes, or from m_reported where the operator left
 * fields blank or switches off, and sendSettings shows the outcome. The box indexes are the
 * numbers sent and reported: switch 0 is OPEN and 1 CLOSE, mode 0 STA and 1 AP, encryption 0 PSK2
 * and 1 NONE.
 */
#include "SetWiFi.h"

#include "IOTProtocol.h"
#include "IotSettingsSender.h"
#include "PanelDebug.h"
#include "QSSButton.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSMessageBox.h"
#include "WiFiNameComboBox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Kept in the order of m_captions, since retranslate() pairs the two by index: an entry added here
// also needs the constructor's count of 5 raised. The macro only marks the texts; the lookup
// happens in retranslate().
const char *const kWifiCaptions[] = {
    QT_TRANSLATE_NOOP("SetWiFi", "WiFi Switch:"),
    QT_TRANSLATE_NOOP("SetWiFi", "WiFi Mode:"),
    QT_TRANSLATE_NOOP("SetWiFi", "WiFi EncryMode:"),
    QT_TRANSLATE_NOOP("SetWiFi", "WiFi Name:"),
    QT_TRANSLATE_NOOP("SetWiFi", "WiFi Password:"),
};

// The keys whose first report in this program run sets the boxes.
struct WifiFirstReports
{
    bool wifiSwitch = false;
    bool encryption = false;
    bool mode = false;
};
// One set of flags for the whole process, not one per form. A form built after the first reports
// keeps its boxes where the constructor left them, while its labels and m_reported still follow
// the module.
WifiFirstReports &wifiFirstReports()
{
    static WifiFirstReports reports;
    return reports;
}

// The cut to 255 comes after the encoding, because the length byte counts bytes: a text of 300
// encoded bytes goes out as the length 255 and its first 255 bytes.
void appendWifiText(QByteArray *out, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit().left(0xFF);
    out->append(char(bytes.size()));
    out->append(bytes);
}

// Counts encoded bytes, the same measure as the frame's length byte; in a UTF-8 locale a text of 8
// characters with one "é" counts 9.
int wifiByteLength(const QString &text)
{
    return text.toLocal8Bit().size();
}

QHBoxLayout *wifiCaptionRow(QSSLabel *caption, QSSLabel *value)
{
    // A caption keeps its line whole; the value takes what is left.
    caption->setWordWrap(false);
    auto *row = new QHBoxLayout;
    row->addWidget(caption, 2);
    row->addWidget(value, 8);
    return row;
}

} // namespace

SetWiFi::SetWiFi(QWidget *parent)
    : QSSWidget(parent), m_switchValue(new QSSLabel(this)), m_modeValue(new QSSLabel(this)),
      m_encryptionValue(new QSSLabel(this)), m_nameValue(new QSSLabel(this)), m_passwordValue(new QSSLabel(this)),
      m_switch(new QSSComboBox(this)), m_mode(new QSSComboBox(this)), m_encryption(new QSSComboBox(this)),
      m_name(new WiFiNameComboBox(this)), m_password(new QSSLineEdit(this)), m_flush(new QSSButton(this)),
      m_set(new QSSButton(this))
{
    setMinimumSize(200, 400);
    // The order of the items in these three boxes is part of the protocol: sendOpen() puts the
    // mode and encryption indexes straight into the frame, and first reports are used as indexes.
    m_switch->addItems({ QStringLiteral("OPEN"), QStringLiteral("CLOSE") });
    m_mode->addItems({ QStringLiteral("STA"), QStringLiteral("AP") });
    m_encryption->addItems({ QStringLiteral("PSK2"), QStringLiteral("NONE") });
    for (int i = 0; i < 5; ++i)
        m_captions.append(new QSSLabel(this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(wifiCaptionRow(m_captions.at(0), m_switchValue));
    layout->addWidget(m_switch);
    layout->addLayout(wifiCaptionRow(m_captions.at(1), m_modeValue));
    layout->addWidget(m_mode);
    layout->addLayout(wifiCaptionRow(m_captions.at(2), m_encryptionValue));
    layout->addWidget(m_encryption);
    layout->addLayout(wifiCaptionRow(m_captions.at(3), m_nameValue));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 10);
    nameRow->addWidget(m_flush, 1);
    layout->addLayout(nameRow);
    layout->addLayout(wifiCaptionRow(m_captions.at(4), m_passwordValue));
    layout->addWidget(m_password);
    layout->addWidget(m_set);
    layout->addStretch();
    retranslate();
    // Connected only after the boxes are filled, so that adding the items does not run
    // coboxWifiChange on a half-built form.
    connect(m_switch, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SetWiFi::coboxWifiChange);
    connect(m_encryption, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SetWiFi::coboxWifiChange);
    connect(m_name, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SetWiFi::slot_WiFiNameGet);
    connect(m_set, &QPushButton::clicked, this, &SetWiFi::slot_SetBtnClicked);
    connect(m_flush, &QPushButton::clicked, this, &SetWiFi::slot_FlushBtnClicked);
    connect(IOTProtocol::instance(), &IOTProtocol::signal_Wifi_info, this, &SetWiFi::slot_ValueChanged);
    // A direct call, so sender() is not the button and the scan is asked for without a message
    // box.
    slot_FlushBtnClicked();
}

SetWiFi::~SetWiFi()
{
    // Cut here so that no report can reach slot_ValueChanged once the members it writes to are
    // being destroyed; QObject's own disconnect comes later than that.
    disconnect(IOTProtocol::instance(), &IOTProtocol::signal_Wifi_info, this, &SetWiFi::slot_ValueChanged);
}

void SetWiFi::resetFirstReports()
{
    // Puts all three flags back to false, so the next report of each key sets its box again.
    wifiFirstReports() = WifiFirstReports();
}

void SetWiFi::retranslate()
{
    for (int i = 0; i < m_captions.size(); ++i)
        m_captions.at(i)->setText(QCoreApplication::translate("SetWiFi", kWifiCaptions[i]));
    m_flush->setText(QCoreApplication::translate("SetWiFi", "Flush"));
    m_set->setText(QCoreApplication::translate("SetWiFi", "Set"));
}

// For example (0, 1, 0, "Hall", "12345678") gives the bytes 0, 1, 0, then 4 and "Hall", then 8 and
// the pass phrase: 17 bytes in all. An empty text still takes its length byte, 0.
QByteArray SetWiFi::wifiFrame(int wifiSwitch, int mode, int encryption, const QString &name, const QString &password)
{
    QByteArray data;
    data.append(char(wifiSwitch));
    data.append(char(mode));
    data.append(char(encryption));
    appendWifiText(&data, name);
    appendWifiText(&data, password);
    return data;
}

// The quiet way out: a result other than 0 is only logged. The operator's own actions go through
// IotSettingsSender instead, which has an outcome to show.
void SetWiFi::send(quint16 command, const QByteArray &data)
{
    QByteArray payload = data;
    if (IOTProtocol::instance()->packCmd(0, command, payload, 1) != 0)
        PANEL_WARNING << "the Wi-Fi scan request did not reach the IoT module";
}

void SetWiFi::sendSettings(const QByteArray &data)
{
    // Three of the outcomes mean the frame left the panel, but only Sent is shown as plain
    // information; a silent module gets the warning icon although the frame went out.
    const IotSettingsSender::Result result = IotSettingsSender::send(kWifiCommand, data);
    QString text;
    switch (result.outcome) {
    case IotSettingsSender::Sent:
        text = tr("The Wi-Fi settings were sent to the IoT module.");
        break;
    case IotSettingsSender::ModuleSilent:
        // Whole seconds, rounded down: 4500 ms is shown as 4 s.
        text = tr("The Wi-Fi settings were sent, but the IoT module has not answered for %1 s: it may be off or "
                  "restarting.")
                   .arg(result.silentMs / 1000);
        break;
    case IotSettingsSender::ModuleNeverHeard:
        text = tr("The Wi-Fi settings were sent, but the IoT module has not answered since the panel started: it "
                  "may be off or missing.");
        break;
    case IotSettingsSender::NoLink:
        text = tr("The Wi-Fi settings were not sent: this panel has no link to an IoT module.");
        break;
    case IotSettingsSender::Refused:
        text = tr("The Wi-Fi settings were not sent: the IoT module link refused them.");
        break;
    }
    const int icon = result.outcome == IotSettingsSender::Sent ? QSSMessageBox::Information : QSSMessageBox::Warning;
    QSSMessageBox(icon, tr("Wi-Fi settings"), text, this).exec();
}

// The text is looked up here at run time, so callers must pass a literal marked with
// QT_TRANSLATE_NOOP in the "SetWiFi" context; otherwise the translation tools do not collect it.
void SetWiFi::warn(const char *text)
{
    QSSMessageBox box(QSSMessageBox::Warning, QCoreApplication::translate("SetWiFi", "warning"),
                      QCoreApplication::translate("SetWiFi", text), this);
    box.exec();
}

void SetWiFi::coboxWifiChange(int index)
{
    // Two boxes share this slot and sender() tells them apart. For the encryption box only the
    // pass phrase field changes: it is open for PSK2 (0) and greyed for NONE (1).
    if (sender() == m_encryption) {
        m_password->setEnabled(index == 0);
        return;
    }
    const bool open = m_switch->currentIndex() == 0;
    // m_switch and m_set are left out of the list, so that the operator can still send CLOSE or go
    // back to OPEN.
    for (QWidget *widget : std::initializer_list<QWidget *>{ m_mode, m_encryption, m_name, m_flush })
        widget->setEnabled(open);
    m_password->setEnabled(open && m_encryption->currentIndex() == 0);
}

void SetWiFi::slot_WiFiNameGet(int index)
{
    // A negative index means no list entry is chosen, as with a typed name; the pass phrase field
    // then keeps what is in it.
    if (index < 0)
        return;
    // The index fits because the list holds only named networks and scannedPassword() counts the
    // same way. A network whose pass phrase the scan did not give empties the field.
    m_password->setText(WiFiNameComboBox::scannedPassword(index));
    m_name->setProperty("text", m_name->currentText());
}

void SetWiFi::slot_FlushBtnClicked()
{
    // The call at construction asks quietly; an operator's tap is told
    // when no scan can come of it (the list itself shows one that does).
    if (sender() != m_flush) {
        // The request carries a single zero byte as its data, the same on both paths.
        send(kScanCommand, QByteArray(1, '\0'));
        return;
    }
    const IotSettingsSender::Result result = IotSettingsSender::send(kScanCommand, QByteArray(1, '\0'));
    QString text;
    switch (result.outcome) {
    case IotSettingsSender::Sent:
        return;
    case IotSettingsSender::ModuleSilent:
        text = tr("The scan request was sent, but the IoT module has not answered for %1 s: it may be off or "
                  "restarting.")
                   .arg(result.silentMs / 1000);
        break;
    case IotSettingsSender::ModuleNeverHeard:
        text = tr("The scan request was sent, but the IoT module has not answered since the panel started: it "
                  "may be off or missing.");
        break;
    case IotSettingsSender::NoLink:
        text = tr("No scan was asked for: this panel has no link to an IoT module.");
        break;
    case IotSettingsSender::Refused:
        text = tr("No scan was asked for: the IoT module link refused the request.");
        break;
    }
    QSSMessageBox(QSSMessageBox::Warning, tr("Wi-Fi scan"), text, this).exec();
}

void SetWiFi::slot_SetBtnClicked()
{
    // Only CLOSE (1) switches off; each other index, even -1 for no selection, goes to sendOpen().
    if (m_switch->currentIndex() == 1)
        sendClose();
    else
        sendOpen();
}

// Switching off keeps the module's access point: its name, and a pass
// phrase the operator types (never a built-in one) when the module has none
// that is long enough.
void SetWiFi::sendClose()
{
    const Reported &r = m_reported;
    // An open network (NONE) needs no pass phrase, so only the missing name is filled in, with
    // "admin".
    if (r.encryption == 1 && r.name.isEmpty()) {
        sendSettings(wifiFrame(1, r.mode, r.encryption, QStringLiteral("admin"), QString()));
        return;
    }
    // Reached with no name, or with PSK2 and a pass phrase under 8 bytes. With "Hall" and "1234"
    // reported, the operator must type at least 8 bytes, which then go out under the name "Hall";
    // with nothing reported yet, the name is "admin".
    if (r.name.isEmpty() || (r.encryption == 0 && wifiByteLength(r.password) < kMinPassphrase)) {
        const QString typed = m_password->text();
        if (wifiByteLength(typed) < kMinPassphrase) {
            warn(QT_TRANSLATE_NOOP("SetWiFi", "Please input password,password length not less 8 "));
            return;
        }
        // The field is emptied before the result box opens; the local copy still holds the text
        // for the frame.
        m_password->clear();
        sendSettings(wifiFrame(1, r.mode, r.encryption, r.name.isEmpty() ? QStringLiteral("admin") : r.name, typed));
        return;
    }
    sendSettings(wifiFrame(1, r.mode, r.encryption, r.name, r.password));
}

void SetWiFi::sendOpen()
{
    const int mode = m_mode->currentIndex();
    const int encryption = m_encryption->currentIndex();
    const QString name = m_name->currentText();
    QString password = m_password->text();
    // When the module last reported itself off, one blank field is enough to mean "switch on again
    // as it was": the reported mode, encryption, name and pass phrase go out with the switch at 0.
    // Before the first switch report wifiSwitch is 0, so this branch is not taken.
    if (m_reported.wifiSwitch != 0 && (name.isEmpty() || password.isEmpty())) {
        const Reported &r = m_reported;
        sendSettings(wifiFrame(0, r.mode, r.encryption, r.name, r.password));
        return;
    }
    if (name.isEmpty()) {
        warn(QT_TRANSLATE_NOOP("SetWiFi", "Please input wifi name"));
        return;
    }
    // With NONE the frame must not carry a left-over pass phrase, so the local copy and the field
    // are both emptied.
    if (encryption == 1) {
        password.clear();
        m_password->clear();
    } else if (wifiByteLength(password) < kMinPassphrase) {
        warn(QT_TRANSLATE_NOOP("SetWiFi", "Please input password,password length not less 8 "));
        return;
    }
    sendSettings(wifiFrame(0, mode, encryption, name, password));
}

void SetWiFi::slot_ValueChanged(QString &name, QString &value)
{
    PANEL_DEBUG << "slot_ValueChanged";
    // The labels and m_reported follow each report, but a box is set only by the first one, so
    // that later reports do not overwrite what the operator has chosen and not yet sent.
    WifiFirstReports &first = wifiFirstReports();
    if (name == QLatin1String("$WiFiSwitch")) {
        // toInt() gives 0 for text that is not a number, so such a report reads as OPEN; the same
        // goes for PSK2 and STA below.
        m_reported.wifiSwitch = value.toInt();
        m_switchValue->setText(m_reported.wifiSwitch == 0 ? QStringLiteral("OPEN") : QStringLiteral("CLOSE"));
        // A first report of 1 moves the box to CLOSE, which runs coboxWifiChange and greys the
        // other inputs.
        if (!first.wifiSwitch)
            m_switch->setCurrentIndex(m_reported.wifiSwitch);
        first.wifiSwitch = true;
    } else if (name == QLatin1String("$WiFiEncryptmode")) {
        m_reported.encryption = value.toInt();
        m_encryptionValue->setText(m_reported.encryption == 0 ? QStringLiteral("PSK2") : QStringLiteral("NONE"));
        if (!first.encryption)
            m_encryption->setCurrentIndex(m_reported.encryption);
        first.encryption = true;
    } else if (name == QLatin1String("$WiFiMode")) {
        m_reported.mode = value.toInt();
        m_modeValue->setText(m_reported.mode == 1 ? QStringLiteral("AP") : QStringLiteral("STA"));
        if (!first.mode)
            m_mode->setCurrentIndex(m_reported.mode);
        first.mode = true;
    } else if (name == QLatin1String("$WiFiName")) {
        m_reported.name = value;
        m_nameValue->setText(value);
    } else if (name == QLatin1String("$WiFiPassword")) {
        // Kept in clear because sendClose() and sendOpen() send it back to the module; the label
        // gets one star per encoded byte, so "12345678" shows as eight stars.
        m_reported.password = value;
        m_passwordValue->setText(QString(wifiByteLength(value), QLatin1Char('*')));
    }
}

void SetWiFi::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::FontChange) {
        // The font is handed to each child by name, so a widget added to the form needs its place
        // here too.
        for (QSSLabel *caption : qAsConst(m_captions))
            caption->setFont(font());
        for (QComboBox *box : std::initializer_list<QComboBox *>{ m_switch, m_mode, m_encryption, m_name })
            box->setFont(font());
        m_password->setFont(font());
        m_flush->setFont(font());
        m_set->setFont(font());
        update();
    }
    QSSWidget::changeEvent(event);
}

void SetWiFi::setItemPalette(const QPalette &palette)
{
    setPalette(palette);
    for (QSSLabel *label : qAsConst(m_captions))
        label->setPalette(palette);
    for (QSSLabel *label : { m_switchValue, m_modeValue, m_encryptionValue, m_nameValue, m_passwordValue })
        label->setPalette(palette);
    // Buttons paint from the Button and ButtonText roles, while the item's colours come in Window
    // and WindowText, so they are copied across. QPalette::All includes the disabled group: a
    // greyed button keeps these colours.
    QPalette buttons = palette;
    buttons.setBrush(QPalette::All, QPalette::Button, palette.brush(QPalette::Window));
    buttons.setBrush(QPalette::All, QPalette::ButtonText, palette.brush(QPalette::WindowText));
    m_flush->setPalette(buttons);
    m_set->setPalette(buttons);
    QPalette fields = palette;
    fields.setBrush(QPalette::All, QPalette::Base, palette.brush(QPalette::Window));
    fields.setBrush(QPalette::All, QPalette::Text, palette.brush(QPalette::WindowText));
    // Selected text keeps the normal text colour.
    fields.setBrush(QPalette::All, QPalette::HighlightedText, palette.brush(QPalette::WindowText));
    for (QComboBox *box : std::initializer_list<QComboBox *>{ m_switch, m_mode, m_encryption, m_name }) {
        box->setPalette(fields);
        // The drop-down list is a widget of its own and gets the palette directly.
        box->view()->setPalette(fields);
    }
    m_password->setPalette(fields);
}
