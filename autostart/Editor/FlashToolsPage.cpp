/*
 * Moves the panel's identity between a form and the device store, with a DeviceIdentify record as
 * the carrier. Read fetches a record, looks its device type up among the offered models and fills
 * the form when both steps succeed. Write gathers the form into a new record, stores it and emits
 * identityWritten() on success. Both report through tell(), which runs one shared message box;
 * hiding the page closes that box.
 */
#include "FlashToolsPage.h"

#include "DeviceIdentify.h"
#include "HMIMetaInfo.h"
#include "MessageDlg.h"
#include "UtilsHelper.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order here is the order of the drop-down, and the first entry is what the box shows until a
// read or the operator changes it. Ids must stay unique, because a read finds its row by id and
// would stop at the first match. The null text ends the table for the constructor and for users of
// models(), so new models go before it.
const FlashToolsPage::Model kModels[] = {
    { "KR5070T(800x480)", 1 },        { "KR5070E(800x480)", 2 },
    { "KR5070S(800x480)", 11 },       { "KRP60E(800x480)", 8 },
    { "KR5070EI_4G_AC(800x480)", 100 }, { "KR5070SI_4G(800x480)", 101 },
    { "KRU5070EI(800x480)", 107 },    { "KRU5070E(800x480)", 108 },
    { "KR5070SI_WIFI(800x480)", 102 }, { "KRU5070E_WQX(1024x600)", 109 },
    { "KRU5070E_SQX(1024x600)", 115 }, { "KR5070T_AC_QN1(800x480)", 111 },
    { "KR5070S_QN1(800x480)", 110 },  { "KR5070E_QN1(800x480)", 112 },
    { "KR5100E_QN1(1024x600)", 113 }, { "KR5070EI_4G(1024x600)", 103 },
    { "KR5070EI_WIFI(1024x600)", 104 }, { "KR5100EI_4G(1024x600)", 105 },
    { "KR5100EI_WIFI(1024x600)", 106 }, { "KR5100E(1024x600)", 3 },
    { "RA501(1024x768)", 9 },         { "KR5100S(1024x600)", 12 },
    { "KR5150E(1024x768)", 10 },      { "KR5070T_AC(800x480)", 15 },
    { "KR5043T(480x272)", 4 },        { "KR5043E(480x272)", 16 },
    { "KR5100E_2E(1024x600)", 114 },  { "JX01_70E(800x480)", 200 },
    { "KRS5070S(800x480)", 116 },     { "KRS5070E(800x480)", 117 },
    { "KRS5070SH(1024x600)", 118 },   { "KRS5070EH(1024x600)", 119 },
    { "KRS5100S(1024x600)", 120 },    { "KRS5100E(1024x600)", 121 },
    { "KR5150P(1024x768)", 51 },      { nullptr, 0 },
};

void addRow(QGridLayout *grid, int row, QLabel *label, QWidget *field)
{
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(field, row, 1);
}

} // namespace

const FlashToolsPage::Model *FlashToolsPage::models()
{
    return kModels;
}

FlashToolsPage::FlashToolsPage(QWidget *parent)
    : QWidget(parent),
      m_typeLabel(new QLabel(this)),
      m_typeBox(new QComboBox(this)),
      m_snLabel(new QLabel(this)),
      m_snEdit(new QLineEdit(this)),
      m_dateLabel(new QLabel(this)),
      m_dateEdit(new QLineEdit(this)),
      m_sequenceLabel(new QLabel(this)),
      m_sequenceEdit(new QLineEdit(this)),
      m_randomCodeLabel(new QLabel(this)),
      m_randomCodeEdit(new QLineEdit(this)),
      m_keyLabel(new QLabel(this)),
      m_keyEdit(new QLineEdit(this)),
      m_iccidLabel(new QLabel(this)),
      m_iccidEdit(new QLineEdit(this)),
      m_bsnLabel(new QLabel(this)),
      m_bsnEdit(new QLineEdit(this)),
      m_readButton(new QPushButton(this)),
      m_writeButton(new QPushButton(this)),
      m_productGroup(new QGroupBox(this)),
      m_iotGroup(new QGroupBox(m_productGroup)),
      m_messageBox(new MessageDlg(this))
{
    // The id travels as the item's data: slot_readClicked() searches for it and
    // slot_writeClicked() takes it from the current item, so neither depends on row numbers or on
    // the text shown.
    for (const Model *model = kModels; model->text; ++model)
        m_typeBox->addItem(QLatin1String(model->text), model->id);
    m_readButton->setMinimumSize(120, 40);
    m_writeButton->setMinimumSize(120, 40);
    m_messageBox->hide();
    buildLayout();
    // Small screens have no room for the module's fields; they are still
    // written (empty unless filled by a read).
    m_iotGroup->setVisible(HMIMetaInfo::wScaleFactor() >= 1.0f);
    connect(m_readButton, &QPushButton::clicked, this, &FlashToolsPage::slot_readClicked);
    connect(m_writeButton, &QPushButton::clicked, this, &FlashToolsPage::slot_writeClicked);
    retranslateUi();
}

void FlashToolsPage::buildLayout()
{
    // Adding a widget to a group's layout makes it a child of that group, although the constructor
    // created it under the page. That is why hiding m_iotGroup hides its five labels and fields as
    // well.
    auto *iotGrid = new QGridLayout(m_iotGroup);
    addRow(iotGrid, 0, m_sequenceLabel, m_sequenceEdit);
    addRow(iotGrid, 1, m_randomCodeLabel, m_randomCodeEdit);
    addRow(iotGrid, 2, m_keyLabel, m_keyEdit);
    addRow(iotGrid, 3, m_iccidLabel, m_iccidEdit);
    addRow(iotGrid, 4, m_bsnLabel, m_bsnEdit);
    auto *grid = new QGridLayout(m_productGroup);
    addRow(grid, 0, m_typeLabel, m_typeBox);
    addRow(grid, 1, m_snLabel, m_snEdit);
    addRow(grid, 2, m_dateLabel, m_dateEdit);
    // Rows 0 to 2 hold the product's own fields, so the module's group starts at row 3. It spans
    // two rows and five columns and thereby reaches under both the label and the field column.
    grid->addWidget(m_iotGroup, 3, 0, 2, 5);
    auto *groupRow = new QHBoxLayout;
    groupRow->addStretch(1);
    groupRow->addWidget(m_productGroup);
    groupRow->addStretch(1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_readButton);
    buttonRow->addWidget(m_writeButton);
    buttonRow->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groupRow);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
}

void FlashToolsPage::slot_readClicked()
{
    // The identity file is renewed from the board's store only once the
    // store gave a whole record: a failed read leaves the panel's identity
    // where it was.
    DeviceIdentify record;
    const bool read = UtilsHelper::getDeviceIdentify(record, true);
    // A failed read and a device type that is not in kModels both end as -1 and are reported as
    // the same error, with the form left as it was. Type 11, for example, is found at row 2,
    // "KR5070S(800x480)", whereas an unlisted type such as 7 gives -1.
    const int row = read ? m_typeBox->findData(int(record.deviceType)) : -1;
    if (row < 0) {
        tell(tr("read error !"));
        return;
    }
    m_typeBox->setCurrentIndex(row);
    fillForm(record);
    tell(tr("read ok !"));
}

void FlashToolsPage::fillForm(const DeviceIdentify &record)
{
    // The record holds bytes in the system's local encoding. slot_writeClicked() converts back
    // with toLocal8Bit(), so the two must be changed together or texts outside ASCII would not
    // survive a read followed by a write.
    m_snEdit->setText(QString::fromLocal8Bit(record.serialNumber));
    m_dateEdit->setText(QString::fromLocal8Bit(record.productionDate));
    m_sequenceEdit->setText(QString::fromLocal8Bit(record.iotSequence));
    m_randomCodeEdit->setText(QString::fromLocal8Bit(record.iotRandomCode));
    m_keyEdit->setText(QString::fromLocal8Bit(record.iotKey));
    m_iccidEdit->setText(QString::fromLocal8Bit(record.iccid));
    m_bsnEdit->setText(QString::fromLocal8Bit(record.boardSerial));
}

void FlashToolsPage::slot_writeClicked()
{
    // Texts longer than their fields are cut by the record itself.
    DeviceIdentify record;
    // The type is kept in one byte. The largest id in kModels is 200 and fits; an id of 256 would
    // wrap to 0 and be stored as another type.
    record.deviceType = quint8(m_typeBox->currentData().toInt());
    record.serialNumber = m_snEdit->text().toLocal8Bit();
    record.productionDate = m_dateEdit->text().toLocal8Bit();
    record.iotSequence = m_sequenceEdit->text().toLocal8Bit();
    record.iotRandomCode = m_randomCodeEdit->text().toLocal8Bit();
    record.iotKey = m_keyEdit->text().toLocal8Bit();
    record.iccid = m_iccidEdit->text().toLocal8Bit();
    record.boardSerial = m_bsnEdit->text().toLocal8Bit();
    // The whole form is written each time, so a field left empty goes into the record as empty and
    // is not filled in from what was stored before.
    const bool stored = UtilsHelper::setDeviceIdentify(record);
    // The signal goes out before tell(), because tell() blocks until the box is closed; directly
    // connected receivers have therefore handled the new identity before the operator confirms the
    // message.
    if (stored)
        emit identityWritten();
    tell(stored ? tr("write ok !") : tr("write error !"));
}

void FlashToolsPage::tell(const QString &text)
{
    // The text is set before exec(), which runs its own event loop and returns when the box is
    // closed. Nothing after a call to tell() runs until then.
    m_messageBox->setMessage(text, MessageDlg::Notice);
    m_messageBox->exec();
}

void FlashToolsPage::hideEvent(QHideEvent *event)
{
    // The box may be inside exec() when the page is taken away. Hiding it ends that loop, so
    // tell() returns and no modal box stays over the next page.
    if (m_messageBox->isVisible())
        m_messageBox->hide();
    QWidget::hideEvent(event);
}

void FlashToolsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void FlashToolsPage::retranslateUi()
{
    // The model names in m_typeBox are not set here: they come from kModels and read the same in
    // every language.
    setWindowTitle(tr("Flash Tools"));
    m_typeLabel->setText(tr("HMI type:"));
    m_snLabel->setText(tr("SN:"));
    m_dateLabel->setText(tr("Date:"));
    m_sequenceLabel->setText(tr("Sequence:"));
    m_randomCodeLabel->setText(tr("RandomCode:"));
    m_keyLabel->setText(tr("Key:"));
    m_iccidLabel->setText(tr("ICCID:"));
    m_bsnLabel->setText(tr("BSN:"));
    m_readButton->setText(tr("Read"));
    m_writeButton->setText(tr("Write"));
    m_productGroup->setTitle(tr("Product info"));
    m_iotGroup->setTitle(tr("IOT"));
}
