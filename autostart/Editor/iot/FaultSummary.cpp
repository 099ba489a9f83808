/*
 * Shows the state of the IoT module in a set of tables, one visible at a time, with buttons to
 * switch between them. While the widget is shown, a timer asks for new values through TcpServer
 * and redraws the tables from the IotSysValue object, so a redraw shows what earlier requests
 * brought in. The cells of the system and SIM views are made once and rewritten in place, whereas
 * link and error rows are rebuilt. The items in those rows belong to LinkStatus and ErrStatus
 * objects, so they must be taken out of a table before it drops the rows.
 */
#include "FaultSummary.h"

#include "ErrStatus.h"
#include "HMIMetaInfo.h"
#include "IotSysValue.h"
#include "LinkStatus.h"
#include "MessageDlg.h"
#include "ShortVersionInfo.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// One label: its cell and its untranslated text. The text serves as the lookup key for tr(), so
// the context given in the tables below has to stay the class name FaultSummary.
struct Label
{
    int row;
    int column;
    const char *text;
};

// The label cells of the two value views; each value sits right of its label.
const Label kSysLabels[] = {
    { 1, 0, QT_TRANSLATE_NOOP("FaultSummary", "Online status") }, { 1, 2, QT_TRANSLATE_NOOP("FaultSummary", "Run status") },
    { 2, 0, QT_TRANSLATE_NOOP("FaultSummary", "Device ID") }, { 2, 2, QT_TRANSLATE_NOOP("FaultSummary", "Device lock") },
    { 3, 0, QT_TRANSLATE_NOOP("FaultSummary", "Software name") }, { 3, 2, QT_TRANSLATE_NOOP("FaultSummary", "Software version") },
    { 4, 0, QT_TRANSLATE_NOOP("FaultSummary", "Driver name") }, { 4, 2, QT_TRANSLATE_NOOP("FaultSummary", "Driver version") },
    { 5, 0, QT_TRANSLATE_NOOP("FaultSummary", "SIM Status") }, { 5, 2, QT_TRANSLATE_NOOP("FaultSummary", "SIM signal") },
    { 6, 0, QT_TRANSLATE_NOOP("FaultSummary", "Account balance") }, { 6, 2, QT_TRANSLATE_NOOP("FaultSummary", "SIM Flow") },
    { 7, 0, QT_TRANSLATE_NOOP("FaultSummary", "Web system") }, { 7, 2, QT_TRANSLATE_NOOP("FaultSummary", "Customer") },
    { 8, 0, QT_TRANSLATE_NOOP("FaultSummary", "Device IP") }, { 8, 2, QT_TRANSLATE_NOOP("FaultSummary", "Net mask") },
    { 9, 0, QT_TRANSLATE_NOOP("FaultSummary", "WiFi mode") },
};
const Label kSimLabels[] = {
    { 1, 0, QT_TRANSLATE_NOOP("FaultSummary", "Mode ID") }, { 1, 2, QT_TRANSLATE_NOOP("FaultSummary", "Mode status") },
    { 2, 0, QT_TRANSLATE_NOOP("FaultSummary", "SIM number") }, { 2, 2, QT_TRANSLATE_NOOP("FaultSummary", "SIM status") },
    { 3, 0, QT_TRANSLATE_NOOP("FaultSummary", "SIM server") }, { 3, 2, QT_TRANSLATE_NOOP("FaultSummary", "Link mode") },
    { 4, 0, QT_TRANSLATE_NOOP("FaultSummary", "CCID") }, { 4, 2, QT_TRANSLATE_NOOP("FaultSummary", "Online status") },
    { 5, 0, QT_TRANSLATE_NOOP("FaultSummary", "Usage flow") }, { 5, 2, QT_TRANSLATE_NOOP("FaultSummary", "Remain flow") },
    { 6, 0, QT_TRANSLATE_NOOP("FaultSummary", "Start time") }, { 6, 2, QT_TRANSLATE_NOOP("FaultSummary", "End time") },
};

// Design pixels to panel pixels, rounded to the nearest: 24 at a factor of 1.25 gives 30.
int scaledW(int pixels) { return qRound(pixels * HMIMetaInfo::wScaleFactor()); }
int scaledH(int pixels) { return qRound(pixels * HMIMetaInfo::hScaleFactor()); }

QTableWidget *makeTable(int rows, int columns, int columnWidth, QWidget *parent)
{
    auto *table = new QTableWidget(rows, columns, parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int column = 0; column < columns; ++column)
        table->setColumnWidth(column, scaledW(columnWidth));
    return table;
}

// A value view: the title row spanning the four columns, an item in every
// label and value cell.
void fillValueTable(QTableWidget *table, const Label *labels, int count)
{
    table->horizontalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSpan(0, 0, 1, 4);
    auto *title = new QTableWidgetItem;
    title->setTextAlignment(Qt::AlignCenter);
    table->setItem(0, 0, title);
    // setCell and the label loop use table->item() without a null check, so each cell below the
    // title needs an item before anything is written. In row 0 only column 0 has one.
    for (int row = 1; row < table->rowCount(); ++row) {
        for (int column = 0; column < 4; ++column)
            table->setItem(row, column, new QTableWidgetItem);
    }
    // The key is stored beside the visible text, not as the text, so that retranslateUi can look
    // it up again after every language change.
    for (int i = 0; i < count; ++i)
        table->item(labels[i].row, labels[i].column)->setData(Qt::UserRole, QByteArray(labels[i].text));
}

// A null text (a field without a value) leaves the cell as it was.
void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    // An empty text that is not null does overwrite the cell.
    if (!text.isNull())
        table->item(row, column)->setText(text);
}

QString dotted(const unsigned char *bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

void send(const char *name)
{
    TcpServer::instance()->sendMessage(QLatin1String(name), QByteArray());
}

bool has4G() { return HMIMetaInfo::has_iot_4G(HMIMetaInfo::deviceType()); }
bool hasWifi() { return HMIMetaInfo::has_iot_wifi(HMIMetaInfo::deviceType()); }

} // namespace

FaultSummary::FaultSummary(IotSysValue *values, QWidget *parent)
    : QWidget(parent), m_values(values), m_timer(new QTimer(this))
{
    // Without values from the caller the widget keeps an object of its own, so the refresh methods
    // can use m_values unchecked. An object passed in is not owned and has to outlive the widget.
    if (!m_values) {
        m_ownValues = std::make_unique<IotSysValue>();
        m_values = m_ownValues.get();
    }
    // The order matters: buildButtons adds to the layout made by buildViews, and retranslateUi
    // writes to the items and buttons of both.
    buildViews();
    buildButtons();
    const int indicator = scaledW(24);
    // Width and height both use the width factor, which keeps the check box square on panels whose
    // two factors differ.
    setStyleSheet(QStringLiteral("QCheckBox::indicator{ width: %1px;height: %2px;}").arg(indicator).arg(indicator));
    connect(m_timer, &QTimer::timeout, this, &FaultSummary::slot_timerout);
    retranslateUi();
}

// The tables would delete the rows' items, which their rows own.
FaultSummary::~FaultSummary()
{
    // The tables are child widgets and are destroyed later, by the QWidget destructor, so they can
    // still be used here.
    takeLinkRows();
    takeErrorRows();
}

bool FaultSummary::isRefreshing() const
{
    return m_timer->isActive();
}

void FaultSummary::buildViews()
{
    auto *layout = new QVBoxLayout(this);
    QTableWidget *notice = makeTable(1, 1, 800, this);
    notice->horizontalHeader()->hide();
    notice->setRowHeight(0, scaledH(400));
    auto *noticeItem = new QTableWidgetItem;
    noticeItem->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    noticeItem->setFlags(noticeItem->flags() & ~Qt::ItemIsSelectable);
    notice->setItem(0, 0, noticeItem);
    m_views[NoticeView] = notice;
    // Ten rows: the title and the label rows 1 to 9.
    m_views[SysView] = makeTable(10, 4, 180, this);
    fillValueTable(m_views[SysView], kSysLabels, int(std::size(kSysLabels)));
    // The link view keeps these six empty rows below its records. The twelve rows of the error
    // view last until the first refresh, which sets its row count to 0.
    m_views[LinkView] = makeTable(6, 3, 240, this);
    m_views[ErrorView] = makeTable(12, 4, 180, this);
    // The labels end at row 6, so rows 7 to 11 stay blank.
    m_views[SimView] = makeTable(12, 4, 180, this);
    fillValueTable(m_views[SimView], kSimLabels, int(std::size(kSimLabels)));
    for (QTableWidget *view : m_views) {
        layout->addWidget(view, 1);
        view->setVisible(view == notice);
    }
}

void FaultSummary::buildButtons()
{
    for (QPushButton *&button : m_buttons) {
        button = new QPushButton(this);
        button->setMinimumSize(scaledW(120), scaledH(40));
    }
    // The SIM button is made on every device and merely hidden without 4G, so connecting and
    // translating it needs no special case.
    m_buttons[SimButton]->setVisible(has4G());
    connect(m_buttons[RebootButton], &QPushButton::clicked, this, &FaultSummary::slot_reboot_mod_btnClicked);
    connect(m_buttons[SysButton], &QPushButton::clicked, this, &FaultSummary::slot_reboot_btnClicked);
    connect(m_buttons[LinkButton], &QPushButton::clicked, this, &FaultSummary::slot_linkip_btnClicked);
    connect(m_buttons[ErrorButton], &QPushButton::clicked, this, &FaultSummary::slot_err_btnClicked);
    connect(m_buttons[SimButton], &QPushButton::clicked, this, &FaultSummary::slot_iotcard_btnClicked);
    // The cast relies on buildViews having installed a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    const int rotation = HMIMetaInfo::rotateX();
    // Rotations 0 and 2 put the buttons in a single row, where a hidden SIM button takes up no
    // space.
    if (rotation == 0 || rotation == 2) {
        auto *row = new QHBoxLayout;
        for (QPushButton *button : m_buttons)
            row->addWidget(button);
        layout->addLayout(row);
        return;
    }
    // Upright: two rows.
    auto *grid = new QGridLayout;
    grid->addWidget(m_buttons[RebootButton], 0, 0);
    // With 4G the first row is reboot, SIM, system in columns 0, 1 and 2; without it the system
    // button moves up to column 1 and leaves no gap.
    int column = 1;
    if (has4G())
        grid->addWidget(m_buttons[SimButton], 0, column++);
    grid->addWidget(m_buttons[SysButton], 0, column);
    grid->addWidget(m_buttons[ErrorButton], 1, 0);
    grid->addWidget(m_buttons[LinkButton], 1, 1);
    layout->addLayout(grid);
}

void FaultSummary::retranslateUi()
{
    setWindowTitle(tr("Notice"));
    m_views[SysView]->item(0, 0)->setText(tr("IOT black box data"));
    m_views[SimView]->item(0, 0)->setText(tr("SIM Data"));
    for (QTableWidget *view : { m_views[SysView], m_views[SimView] }) {
        for (int row = 1; row < view->rowCount(); ++row) {
            // Columns 0 and 2 hold labels, 1 and 3 hold values. Translated values such as "Online"
            // are not touched here and change language at the next refresh.
            for (int column = 0; column < 4; column += 2) {
                const QByteArray label = view->item(row, column)->data(Qt::UserRole).toByteArray();
                // Cells without a label have no key, for example row 9, column 2 of the system
                // view.
                if (!label.isEmpty())
                    view->item(row, column)->setText(tr(label.constData()));
            }
        }
    }
    m_views[LinkView]->setHorizontalHeaderLabels({ tr("name"), tr("ip addr"), tr("status") });
    m_views[ErrorView]->setHorizontalHeaderLabels({ tr("error code"), tr("error"), tr("start time"), tr("end time") });
    m_buttons[RebootButton]->setText(tr("Reboot Mod"));
    m_buttons[SysButton]->setText(tr("Sys Value"));
    m_buttons[LinkButton]->setText(tr("Link Status"));
    m_buttons[ErrorButton]->setText(tr("Error Status"));
    m_buttons[SimButton]->setText(tr("SIM Status"));
}

void FaultSummary::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Visibility is set for all views, so exactly the chosen one remains shown.
void FaultSummary::showView(View which)
{
    for (int i = 0; i < ViewCount; ++i)
        m_views[i]->setVisible(i == which);
}

void FaultSummary::slot_reboot_mod_btnClicked()
{
    MessageDlg question(this);
    question.setMessage(tr("Do you want to reboot the IOT module?"), MessageDlg::Question);
    // The message goes out only after the question is accepted; closing the box any other way does
    // nothing.
    if (question.exec() == QDialog::Accepted)
        send("RebootIot");
}

// Belongs to the "Sys Value" button; the module reboot is in slot_reboot_mod_btnClicked. The view
// first shows the values already held, and newer ones appear with a later refresh.
void FaultSummary::slot_reboot_btnClicked()
{
    send("WaitIOTArk");
    showView(SysView);
}

void FaultSummary::slot_linkip_btnClicked()
{
    showView(LinkView);
}

void FaultSummary::slot_err_btnClicked()
{
    showView(ErrorView);
}

void FaultSummary::slot_iotcard_btnClicked()
{
    send("WaitIOTArk");
    showView(SimView);
}

void FaultSummary::showEvent(QShowEvent *event)
{
    // Each time the widget is shown it starts on the notice again, whichever view was open before.
    showView(NoticeView);
    send("GetIotSysValue");
    // Fills the tables at once, without waiting for the first tick. The link rows are left out
    // here and first drawn, or redrawn, one timer interval later.
    refresh(false);
    m_timer->start(kRefreshMs);
    QWidget::showEvent(event);
}

void FaultSummary::hideEvent(QHideEvent *event)
{
    // No requests are sent and no tables rebuilt while the widget is hidden; showEvent starts the
    // timer again.
    m_timer->stop();
    QWidget::hideEvent(event);
}

// The answers come later through the supervisor's message handling: every
// refresh shows what arrived before it.
void FaultSummary::slot_timerout()
{
    send("GetIotSysValue");
    refresh(true);
}

void FaultSummary::refresh(bool withLinks)
{
    // Has to come before refreshLinks, which passes the address stored here to the link list.
    refreshAddress();
    refreshFixedTexts();
    refreshValues();
    if (withLinks)
        refreshLinks();
    refreshErrors();
    refreshNotice();
    refreshSim();
}

void FaultSummary::refreshAddress()
{
    // The arrays start at zero, so an address that GetNetConfig does not fill in reads 0.0.0.0.
    // The MAC and gateway are fetched along with the rest but not shown.
    unsigned char mac[6] = {}, ip[4] = {}, mask[4] = {}, gateway[4] = {};
    UtilsHelper::GetNetConfig("eth0", mac, ip, mask, gateway);
    m_ownAddress = dotted(ip);
    setCell(m_views[SysView], 8, 1, m_ownAddress);
    setCell(m_views[SysView], 8, 3, dotted(mask));
}

void FaultSummary::refreshFixedTexts()
{
    QTableWidget *sys = m_views[SysView];
    setCell(sys, 3, 1, QStringLiteral("VelTouchPad"));
    setCell(sys, 3, 3, UtilsHelper::newVersionToString(VERSION_1_4_0_76, true));
    setCell(sys, 4, 1, QStringLiteral("Linux"));
    setCell(sys, 4, 3, QStringLiteral("2024-07-02"));
}

void FaultSummary::refreshValues()
{
    QTableWidget *sys = m_views[SysView];
    const IotSysValue &v = *m_values;
    // Only the value 1 counts as online; 0 and every other value read as offline.
    setCell(sys, 1, 1, v.byteAt(IotSysValue::OnlineState) == 1 ? tr("Online") : tr("Offline"));
    setCell(sys, 1, 3, v.activeErrors() == 0 ? tr("Normal") : tr("Abnormal"));
    setCell(sys, 2, 1, v.textAt(IotSysValue::ModuleId, 32));
    // Without 4G these two values stay blank, although their labels are shown.
    if (has4G()) {
        setCell(sys, 5, 1, v.byteAt(IotSysValue::SimState) == 1 ? tr("Normal") : tr("Abnormal"));
        setCell(sys, 5, 3, QString::number(v.byteAt(IotSysValue::SimSignal)));
    }
    setCell(sys, 6, 1, v.textAt(IotSysValue::Balance, 64));
    const QString used = v.textAt(IotSysValue::UsedFlow, 64);
    // Used and remaining flow share one cell, "120/880" for 120 used and 880 left. While the used
    // flow is empty the cell keeps its previous text, so no lone slash appears.
    if (!used.isEmpty())
        setCell(sys, 6, 3, used + QLatin1Char('/') + v.textAt(IotSysValue::RemainFlow, 64));
    setCell(sys, 7, 1, v.textAt(IotSysValue::WebSystem, 64));
    setCell(sys, 7, 3, v.textAt(IotSysValue::Customer, 64));
    if (hasWifi())
        setCell(sys, 9, 1, v.byteAt(IotSysValue::WifiMode) == 1 ? tr("AP") : tr("STA"));
}

void FaultSummary::refreshSim()
{
    QTableWidget *sim = m_views[SimView];
    const IotSysValue &v = *m_values;
    setCell(sim, 1, 1, v.textAt(IotSysValue::ModuleId, 32));
    setCell(sim, 1, 3, v.textAt(IotSysValue::ModuleState, 32));
    setCell(sim, 2, 1, v.textAt(IotSysValue::SimNumber, 64));
    // The SIM and online states come from the same bytes as in the system view, so the two views
    // agree after a refresh.
    setCell(sim, 2, 3, v.byteAt(IotSysValue::SimState) == 1 ? tr("Normal") : tr("Abnormal"));
    setCell(sim, 3, 1, v.textAt(IotSysValue::SimServer, 64));
    setCell(sim, 3, 3, v.textAt(IotSysValue::LinkMode, 32));
    setCell(sim, 4, 1, v.textAt(IotSysValue::Ccid, 64));
    setCell(sim, 4, 3, v.byteAt(IotSysValue::OnlineState) == 1 ? tr("Online") : tr("Offline"));
    setCell(sim, 5, 1, v.textAt(IotSysValue::UsedFlow, 64));
    setCell(sim, 5, 3, v.textAt(IotSysValue::RemainFlow, 64));
    setCell(sim, 6, 1, v.dateTextAt(IotSysValue::StartDate));
    setCell(sim, 6, 3, v.dateTextAt(IotSysValue::EndDate));
}

void FaultSummary::takeLinkRows()
{
    QTableWidget *view = m_views[LinkView];
    // Items go out first, because removeRow deletes whatever a row still holds and the LinkStatus
    // objects would then be left with dangling pointers.
    for (int row = 0; row < m_linkRows; ++row) {
        for (int column = 0; column < LinkStatus::ColumnCount; ++column)
            view->takeItem(row, column);
    }
    // The rows below move up after each removal, so removing row 0 m_linkRows times clears exactly
    // the record rows and leaves the blank ones.
    for (int row = 0; row < m_linkRows; ++row)
        view->removeRow(0);
    m_linkRows = 0;
    // Deletes the rows' items as well, which by now are in no table.
    qDeleteAll(m_links);
    m_links.clear();
}

// The record rows go above the empty rows the view was made with.
void FaultSummary::refreshLinks()
{
    takeLinkRows();
    QTableWidget *view = m_views[LinkView];
    for (const IotSysValue::Link &link : m_values->links(m_ownAddress)) {
        // An own port has no connection state to report, so it gets a blank instead of "not
        // connected".
        const QString status = link.ownPort ? QStringLiteral(" ") : link.connected ? tr("connected") : tr("not connected");
        // The map was emptied above, so a hit means the id occurs twice in this list: the later
        // entry overwrites the texts of the first and adds no second row.
        if (LinkStatus *row = m_links.value(link.id)) {
            row->setTexts(link.name, link.address, status);
            continue;
        }
        auto *row = new LinkStatus;
        row->setTexts(link.name, link.address, status);
        m_links.insert(link.id, row);
        // Inserting at m_linkRows puts each record below the previous one, which keeps the order
        // of the list.
        view->insertRow(m_linkRows);
        for (int column = 0; column < LinkStatus::ColumnCount; ++column)
            view->setItem(m_linkRows, column, row->item(column));
        ++m_linkRows;
    }
}

void FaultSummary::takeErrorRows()
{
    QTableWidget *view = m_views[ErrorView];
    // The items belong to the ErrStatus records of m_values and are used again at the next
    // refresh; setRowCount(0) would delete any still in the table. Taking from an empty cell does
    // no harm.
    for (int row = 0; row < view->rowCount(); ++row) {
        for (int column = 0; column < view->columnCount(); ++column)
            view->takeItem(row, column);
    }
    view->setRowCount(0);
}

// Newest on top.
void FaultSummary::refreshErrors()
{
    takeErrorRows();
    QTableWidget *view = m_views[ErrorView];
    for (const ErrStatus *error : m_values->errors()) {
        // Inserting at the top reverses the list: errors A, B, C end up as rows C, B, A.
        view->insertRow(0);
        for (int column = 0; column < 4; ++column)
            view->setItem(0, column, error->item(column));
    }
    // A text longer than its column goes on in the row's next line.
    view->resizeRowsToContents();
}

void FaultSummary::refreshNotice()
{
    QFile file(UtilsHelper::boardPath(QStringLiteral("/etc/noticeMsg")));
    // The file is read again at each refresh, so a changed notice appears without reopening the
    // widget. If it can't be opened, only the heading is shown.
    const QString body = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    m_views[NoticeView]->item(0, 0)->setText(tr("Notice\n%1").arg(body));
}
