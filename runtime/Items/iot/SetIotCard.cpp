/*
 * Lets the operator enter an APN name, account and password and send them to the IoT module, or
 * clear them there. Both ways build their data with apnFrame and pass it to send, which reports
 * the outcome in a message box. In the other direction, signal_APNData of the link fills the
 * fields through slot_ValueChanged. Texts, fonts and palettes are passed on to the child widgets
 * by hand when they change.
 */
#include "SetIotCard.h"

#include "IOTProtocol.h"
#include "IotSettingsSender.h"
#include "QSSButton.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSMessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace {

// The texts are only marked for translation here and looked up in retranslate, so they follow a
// language change. Their order is that of m_labels.
const char *const kLabelTexts[] = {
    QT_TRANSLATE_NOOP("SetIotCard", "If you do not know the APN account."),
    QT_TRANSLATE_NOOP("SetIotCard", "Please contact the operator to obtain the APN account."),
    QT_TRANSLATE_NOOP("SetIotCard", "APN Name:"),
    QT_TRANSLATE_NOOP("SetIotCard", "APN Account:"),
    QT_TRANSLATE_NOOP("SetIotCard", "APN Password:"),
};

void appendText(QByteArray *out, const QString &text)
{
    // The length goes into a single byte, so the text is cut to 255 bytes, counted after
    // conversion to the local encoding. An empty text becomes one zero byte.
    const QByteArray bytes = text.toLocal8Bit().left(0xFF);
    out->append(char(bytes.size()));
    out->append(bytes);
}

} // namespace

SetIotCard::SetIotCard(QWidget *parent)
    : QSSWidget(parent), m_name(new QSSLineEdit(this)), m_account(new QSSLineEdit(this)),
      m_password(new QSSLineEdit(this)), m_set(new QSSButton(this)), m_help(new QSSButton(this)),
      m_restore(new QSSButton(this))
{
    setMinimumSize(200, 400);
    m_password->setEchoMode(QLineEdit::Password);
    m_help->hide();
    // The number of labels must match kLabelTexts, because retranslate uses the same index for
    // both.
    for (int i = 0; i < 5; ++i)
        m_labels.append(new QSSLabel(this));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_labels.at(0));
    layout->addWidget(m_labels.at(1));
    layout->addWidget(m_labels.at(2));
    layout->addWidget(m_name);
    layout->addWidget(m_labels.at(3));
    layout->addWidget(m_account);
    layout->addWidget(m_labels.at(4));
    layout->addWidget(m_password);
    layout->addWidget(m_set);
    layout->addWidget(m_help);
    layout->addWidget(m_restore);
    layout->addStretch();
    // This has to come after the labels and buttons exist, since it sets their texts.
    retranslate();
    connect(m_set, &QPushButton::clicked, this, &SetIotCard::slot_SetBtnClicked);
    connect(m_help, &QPushButton::clicked, this, &SetIotCard::slot_SetBtn1Clicked);
    connect(m_restore, &QPushButton::clicked, this, &SetIotCard::slot_SetBtn2Clicked);
    connect(IOTProtocol::instance(), &IOTProtocol::signal_APNData, this, &SetIotCard::slot_ValueChanged);
}

SetIotCard::~SetIotCard()
{
    // QObject would drop this connection too, but only in its own destructor; cut here, no APN
    // value can reach the slot once this class's part is being torn down.
    disconnect(IOTProtocol::instance(), &IOTProtocol::signal_APNData, this, &SetIotCard::slot_ValueChanged);
}

void SetIotCard::retranslate()
{
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels.at(i)->setText(QCoreApplication::translate("SetIotCard", kLabelTexts[i]));
    m_set->setText(QCoreApplication::translate("SetIotCard", "Set"));
    m_help->setText(QCoreApplication::translate("SetIotCard", "Set Help"));
    m_restore->setText(QCoreApplication::translate("SetIotCard", "Restore Default Settings"));
}

QByteArray SetIotCard::apnFrame(const QString &name, const QString &account, const QString &password)
{
    // The receiver can split the fields only by their length bytes, so the order is fixed and
    // empty fields are sent too. The name "net" without account and password gives 03 6E 65 74 00
    // 00.
    QByteArray data;
    appendText(&data, name);
    appendText(&data, account);
    appendText(&data, password);
    return data;
}

void SetIotCard::send(const QByteArray &data)
{
    const IotSettingsSender::Result result = IotSettingsSender::send(kApnCommand, data);
    QString text;
    // There is no default branch: a new outcome needs its own case, or the box would show an empty
    // text.
    switch (result.outcome) {
    case IotSettingsSender::Sent:
        text = tr("The APN settings were sent to the IoT module.");
        break;
    case IotSettingsSender::ModuleSilent:
        text = tr("The APN settings were sent, but the IoT module has not answered for %1 s: it may be off or "
                  "restarting.")
                   .arg(result.silentMs / 1000);
        break;
    case IotSettingsSender::ModuleNeverHeard:
        text = tr("The APN settings were sent, but the IoT module has not answered since the panel started: it may "
                  "be off or missing.");
        break;
    case IotSettingsSender::NoLink:
        text = tr("The APN settings were not sent: this panel has no link to an IoT module.");
        break;
    case IotSettingsSender::Refused:
        text = tr("The APN settings were not sent: the IoT module link refused them.");
        break;
    }
    // Only Sent counts as success; a frame that went out to a silent module is still shown as a
    // warning. The box is modal, so send returns after the operator has closed it.
    const int icon = result.outcome == IotSettingsSender::Sent ? QSSMessageBox::Information : QSSMessageBox::Warning;
    QSSMessageBox(icon, tr("APN settings"), text, this).exec();
}

void SetIotCard::slot_SetBtnClicked()
{
    send(apnFrame(m_name->text(), m_account->text(), m_password->text()));
}

void SetIotCard::slot_SetBtn1Clicked()
{
    QSSMessageBox box(QSSMessageBox::Information, QString(),
                      QCoreApplication::translate("SetIotCard", "If you do not know the APN account.\n"
                                                                "Please contact the operator to obtain the APN account."),
                      this);
    box.exec();
}

void SetIotCard::slot_SetBtn2Clicked()
{
    QSSMessageBox question(QSSMessageBox::Question, tr("Restore Default Settings"),
                           tr("Restore the default APN settings? The IoT module's APN name, account and password "
                              "are cleared."),
                           this);
    // Any result other than 1 leaves the module's settings as they are.
    if (question.exec() != 1)
        return;
    // Three empty texts make the frame 00 00 00. The fields on the page keep their contents here
    // and change only when the link reports new values.
    send(apnFrame(QString(), QString(), QString()));
}

void SetIotCard::slot_ValueChanged(QString &name, QString &value)
{
    // Names are compared exactly and others are ignored. A reported value replaces whatever the
    // field holds, including text typed but not yet sent.
    if (name == QLatin1String("$APNName"))
        m_name->setText(value);
    else if (name == QLatin1String("$APNAccount"))
        m_account->setText(value);
    else if (name == QLatin1String("$APNPassword"))
        m_password->setText(value);
}

void SetIotCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::FontChange) {
        // The new font is handed to the labels and buttons only; the entry fields are not set
        // here.
        for (QSSLabel *label : qAsConst(m_labels))
            label->setFont(font());
        for (QSSButton *button : { m_set, m_help, m_restore })
            button->setFont(font());
        update();
    }
    QSSWidget::changeEvent(event);
}

void SetIotCard::setItemPalette(const QPalette &palette)
{
    setPalette(palette);
    for (QSSLabel *label : qAsConst(m_labels))
        label->setPalette(palette);
    // Buttons and fields each get a copy of the palette in which their own background and text
    // roles take the window's brushes, so they match the page. Labels use the palette unchanged.
    // QPalette::All covers the active, inactive and disabled states alike.
    QPalette buttons = palette;
    buttons.setBrush(QPalette::All, QPalette::Button, palette.brush(QPalette::Window));
    buttons.setBrush(QPalette::All, QPalette::ButtonText, palette.brush(QPalette::WindowText));
    for (QSSButton *button : { m_set, m_help, m_restore })
        button->setPalette(buttons);
    QPalette fields = palette;
    fields.setBrush(QPalette::All, QPalette::Base, palette.brush(QPalette::Window));
    fields.setBrush(QPalette::All, QPalette::Text, palette.brush(QPalette::WindowText));
    for (QSSLineEdit *field : { m_name, m_account, m_password })
        field->setPalette(fields);
}
