/*
 * Lets the operator pick a start and an end time and passes them to the log model as a filter. An
 * edit in either field runs slot_checkTime, which keeps it or puts the field's last accepted time
 * back; m_lastStart and m_lastEnd carry those accepted texts from one edit to the next. Either
 * button runs slot_filterChanged, which hands both texts and an on/off flag to the model and then
 * closes the window.
 */
#include "FilterDialog.h"

#include "AlarmLogModel.h"
#include "CalendarLineEdit.h"
#include "QSSLabel.h"
#include "QSSMessageBox.h"
#include "QSSPushButton.h"
#include "UtilsHelper.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QString text(const QDateTime &dateTime)
{
    return dateTime.toString(QLatin1String(CalendarLineEdit::kFormat));
}

} // namespace

FilterDialog::FilterDialog(AlarmLogModel *model, QWidget *parent)
    : QSSDialog(parent)
    , m_startLabel(new QSSLabel(this))
    , m_endLabel(new QSSLabel(this))
    , m_startField(new CalendarLineEdit(this))
    , m_endField(new CalendarLineEdit(this))
    , m_openButton(new QSSPushButton(this))
    , m_closeButton(new QSSPushButton(this))
    , m_filterModel(model)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont f;
    f.setPixelSize(18);   // the panel's width scale joins here once the style layer offers it
    setFont(f);
    auto *form = new QFormLayout;
    form->setContentsMargins(11, 1, 11, 11);
    form->setSpacing(6);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(m_startLabel, m_startField);
    form->addRow(m_endLabel, m_endField);
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    m_startField->setDateTime(now);
    m_endField->setDateTime(now);
    m_lastStart = m_startField->text();
    m_lastEnd = m_endField->text();
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_openButton);
    buttons->addWidget(m_closeButton);
    form->addRow(buttons);
    contentLayout()->addLayout(form);
    for (QSSPushButton *b : { m_openButton, m_closeButton }) {
        b->setMinimumSize(75, 32);
        connect(b, &QPushButton::clicked, this, &FilterDialog::slot_filterChanged);
    }
    for (CalendarLineEdit *field : { m_startField, m_endField }) {
        field->setMinimumWidth(250);
        // Connected after the initial times are set, so filling the fields above cannot start a
        // check.
        connect(field, &CalendarLineEdit::alarmFilterTimeChanged, this, &FilterDialog::slot_checkTime);
    }
    languageChange();
}

FilterDialog::~FilterDialog() = default;

void FilterDialog::languageChange()
{
    setWindowTitle(tr("AlarmLog Filter"));
    setTitle(tr("AlarmLog Filter"));
    m_startLabel->setText(QStringLiteral("%1:").arg(tr("Start Time")));
    m_endLabel->setText(QStringLiteral("%1:").arg(tr("End Time")));
    m_openButton->setText(tr("Open Filter"));
    m_closeButton->setText(tr("Close Filter"));
}

void FilterDialog::slot_checkTime()
{
    auto *field = qobject_cast<CalendarLineEdit *>(sender());
    if (field != m_startField && field != m_endField)
        return;
    const QString previous = field == m_startField ? m_lastStart : m_lastEnd;
    const QDateTime previousTime = QDateTime::fromString(previous, QLatin1String(CalendarLineEdit::kFormat));
    // Also ends the nested call if putting the old time back below emits the signal again.
    if (field->dateTime() == previousTime)
        return;
    const QString start = m_startField->text();
    const QString end = m_endField->text();
    const QString now = text(UtilsHelper::getCurrentDateTime());
    // A start of 1 March 10:00 gives 30 April 10:00, and an end exactly there still passes. The
    // message below spells out 60, so change it together with kMaxDays.
    const QString limit = text(m_startField->dateTime().addDays(kMaxDays));
    const char *failure = nullptr;
    // Texts are compared, not times: this holds only while kFormat writes the largest unit first
    // with padded digits. Equal times pass, as in the freshly opened window.
    if (end < start)
        failure = QT_TR_NOOP("The start time cannot be later than the end time");
    else if (now < end)
        failure = QT_TR_NOOP("The end time cannot be later than the current time");
    else if (limit < end)
        failure = QT_TR_NOOP("The time interval cannot exceed 60 days");
    if (failure) {
        // Only the edited field goes back, and before the message box opens, so the refused time
        // is gone while the box runs.
        field->setDateTime(previousTime);
        QSSMessageBox box(2, tr("Input error"), tr(failure), this);
        box.exec();
    }
    m_lastStart = m_startField->text();
    m_lastEnd = m_endField->text();
}

void FilterDialog::slot_filterChanged()
{
    // With no sender the filter is turned off, as with the close button.
    const bool open = sender() == m_openButton;
    if (m_filterModel) {
        m_filterModel->setFilterStart(m_startField->text());
        m_filterModel->setFilterEnd(m_endField->text());
        // Set last, so both bounds are in the model when the mode changes.
        m_filterModel->setFilterMode(open);
        m_lastStart = m_startField->text();
        m_lastEnd = m_endField->text();
    }
    // Both buttons end this way, so the dialog's result does not tell whether the filter was
    // opened.
    reject();
}
