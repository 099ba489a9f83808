/*
 * Lets an operator pick a data log and a time range and shows the matching rows page by page from
 * the log database. Choosing a log only fills in its time range; Go, Update, Prev and Next lead to
 * queryPage, which binds the range into a prepared statement, loads the rows into one reused page
 * model and reports in the status line. The slots share the current range and page number, and
 * m_pageKeys remembers where shown pages ended. The log list must be loaded before a selector row
 * can be turned into a log id, so queryPage refreshes it first.
 */
#include "DataView.h"

#include "CalendarLineEdit.h"
#include "DataLogPageModel.h"
#include "DataLogThread.h"
#include "HMIMetaInfo.h"
#include "PrinterServer.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "RecordComboBox.h"
#include "RecordTableView.h"
#include "RecordTime.h"
#include "UtilsHelper.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSqlError>
#include <QStyle>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <QtDebug>

#include <limits>

namespace {

// Zero-padded and fixed in width, so two texts in this format compare as strings in time order;
// the end < start test in queryPage and the reading of tables without a time key rely on that.
const char *const kDataViewTimeFormat = "yyyy-MM-dd hh:mm:ss";

struct DataViewButtonLook
{
    const char *text;
    const char *objectName;
    const char *icon;
};

// Indexed by the button enum, so the order here must follow it. The texts are only marked for
// translation; retranslate() runs them through tr(), which lets a language change reach them
// later.
const DataViewButtonLook kDataViewButtons[DataView::ButtonCount] = {
    { QT_TRANSLATE_NOOP("DataView", "Go"), "Search", ":/images/item_search.png" },
    { QT_TRANSLATE_NOOP("DataView", "Update"), "Update", ":/images/item_update.png" },
    { QT_TRANSLATE_NOOP("DataView", "Prev"), "Previous", ":/images/item_pre_page.png" },
    { QT_TRANSLATE_NOOP("DataView", "Next"), "Next", ":/images/item_next_page.png" },
    { QT_TRANSLATE_NOOP("DataView", "Print"), "Print", ":/images/item_print.png" },
};

// Entry 0 belongs to model column 1: the row count in column 0 is hidden, so users of this table
// index it with column - 1.
const char *const kDataViewHeaders[] = { QT_TRANSLATE_NOOP("DataView", "TagName"), QT_TRANSLATE_NOOP("DataView", "Value"),
                                 QT_TRANSLATE_NOOP("DataView", "Validity"), QT_TRANSLATE_NOOP("DataView", "DateTime") };

// A logged time may carry milliseconds: the view works in whole seconds.
QDateTime wholeLoggedSeconds(const QString &text)
{
    return QDateTime::fromString(text.section(QLatin1Char('.'), 0, 0), QLatin1String(kDataViewTimeFormat));
}

QString dataLogTable(int logId)
{
    return QStringLiteral("datalog_%1").arg(logId);
}

} // namespace

DataView::DataView(QWidget *parent)
    : QSSWidget(parent)
    , m_group(new QGroupBox(this))
    , m_selector(new RecordComboBox(m_group))
    , m_startLabel(new QSSLabel(this))
    , m_endLabel(new QSSLabel(this))
    , m_startEdit(new CalendarLineEdit(this))
    , m_endEdit(new CalendarLineEdit(this))
    , m_table(new RecordTableView(this))
    , m_status(new QSSLineEdit(this))
    , m_buttonStatus(ButtonCount, true)
{
    // Update starts hidden; setButtonStatus() below applies the bits once the buttons exist.
    m_buttonStatus.clearBit(Update);
    m_group->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *groupLayout = new QVBoxLayout(m_group);
    m_selector->setMinimumHeight(24);
    groupLayout->addWidget(m_selector);

    auto *buttonRow = new QHBoxLayout;
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i] = new QSSPushButton(this);
        m_buttons[i]->setObjectName(QLatin1String(kDataViewButtons[i].objectName));
        m_buttons[i]->setIcon(QIcon(QLatin1String(kDataViewButtons[i].icon)));
        m_buttons[i]->setIconSize(QSize(32, 32));
        buttonRow->addWidget(m_buttons[i]);
    }
    auto *grid = new QGridLayout;
    grid->addWidget(m_group, 0, 0, 2, 4);
    grid->addWidget(m_startLabel, 0, 4);
    grid->addWidget(m_startEdit, 0, 5, 1, 4);
    grid->addWidget(m_endLabel, 1, 4);
    grid->addWidget(m_endEdit, 1, 5, 1, 4);
    grid->addLayout(buttonRow, 2, 0, 1, 8);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(grid);
    layout->addWidget(m_table);
    layout->addWidget(m_status);
    m_status->setReadOnly(true);
    m_status->setEnabled(false);

    const QDateTime now = UtilsHelper::getCurrentDateTime();
    m_startEdit->setDateTime(now);
    m_endEdit->setDateTime(now);

    const int type = HMIMetaInfo::deviceType();
    if (type == 16 || type == 4)
        setMinimumWidth(270);
    else
        setMinimumSize(476, 230);
    // The validity test matters because a default QSize is -1 by -1, which cannot serve as a
    // maximum.
    if (type != 5 && type != 9 && type != 13 && HMIMetaInfo::screenSize().isValid())
        setMaximumSize(HMIMetaInfo::screenSize());
    setButtonStatus(m_buttonStatus);

    connect(m_table, &RecordTableView::updateTime, this, &DataView::slot_updateTime);
    connect(m_selector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DataView::slot_selectionChanged);
    connect(m_selector, &RecordComboBox::sgnl_showPopup, this, &DataView::slot_updateInfo);
    connect(m_buttons[Go], &QPushButton::clicked, this, &DataView::slot_DateTimeChanged);
    connect(m_buttons[Update], &QPushButton::clicked, this, &DataView::slot_realtimeSearch);
    connect(m_buttons[Prev], &QPushButton::clicked, this, &DataView::slot_navigatePrev);
    connect(m_buttons[Next], &QPushButton::clicked, this, &DataView::slot_navigateNext);
    connect(m_buttons[Print], &QPushButton::clicked, this, &DataView::slot_print);
    connect(&m_timer, &QTimer::timeout, this, &DataView::slot_initTimeout);
    retranslate();
    m_selector->setFocus();
    // The log list is not read here. The timer repeats until slot_initTimeout() finds the selector
    // filled.
    m_timer.start(500);
}

DataView::~DataView()
{
    delete m_table->selectionModel();
}

QSqlDatabase DataView::logDatabase() const
{
    // The connection follows the configured log m_datalogId, not the row chosen in the selector.
    return DataLogThread::logDatabase(m_datalogId);
}

// Accepts unpadded numbers, so "2024-3-5 7:8:9" is valid, while "2024-02-30 00:00:00" fails the
// final check as no real date. Every failure gives a null QDateTime. Callers format the result
// again before using it, which restores the padding that string comparison needs.
QDateTime DataView::parseDateTime(const QString &text)
{
    const int space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return QDateTime();
    const QStringList date = text.left(space).split(QLatin1Char('-'));
    const QStringList time = text.mid(space + 1).split(QLatin1Char(':'));
    if (date.size() != 3 || time.size() != 3)
        return QDateTime();
    int numbers[6];
    const QStringList parts = date + time;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return QDateTime();
    }
    const QDateTime result(QDate(numbers[0], numbers[1], numbers[2]), QTime(numbers[3], numbers[4], numbers[5]));
    return result.isValid() ? result : QDateTime();
}

// Refreshes both lookup maps on each call, even when the selector is left alone, so line counts
// are current after it. Without force, the selector is rebuilt only when its names differ from
// those in the database.
void DataView::loadLogList(bool force)
{
    // Row 0 is a blank entry with no log behind it, so the list is never empty, even when the
    // query fails.
    QStringList names{ QStringLiteral(" ") };
    m_logInfoById.clear();
    m_logIdByRow.clear();
    QSqlQuery query(logDatabase());
    query.setForwardOnly(true);
    // runs before every page: the columns by number, not looked up by name
    if (query.exec(QStringLiteral("select Id, RecordName, LineCount, MaxCount, CurrPos from DataLogFileInfo;"))) {
        while (query.next()) {
            const int id = query.value(0).toInt();
            LogInfo info;
            info.name = query.value(1).toString();
            info.lineCount = query.value(2).toInt();
            info.maxCount = query.value(3).toInt();
            info.currPos = query.value(4).toInt();
            m_logInfoById.insert(id, info);
            // names.size() is read before the append and so equals the selector row the name is
            // about to take: the first log gets row 1.
            m_logIdByRow.insert(names.size(), id);
            names.append(info.name);
        }
    }
    if (!force) {
        QStringList items;
        for (int i = 0; i < m_selector->count(); ++i)
            items.append(m_selector->itemText(i));
        if (items == names)
            return;
    }
    // Without the blocker, clearing and refilling would run slot_selectionChanged() and overwrite
    // the times the operator has entered.
    const QSignalBlocker blocker(m_selector);
    // The list is always replaced whole: restoring the configured log into a
    // filled selector must not append the names a second time.
    const QString remembered = m_selector->count() > 0 && !m_restoringLog ? m_selector->currentText()
                                                                          : m_logInfoById.value(m_datalogId).name;
    m_selector->clear();
    m_selector->addItems(names);
    // A name that has gone from the list gives -1 from indexOf, which qMax turns into the blank
    // row 0.
    m_selector->setCurrentIndex(qMax(0, names.indexOf(remembered)));
}

// Gives an empty string when the query fails or the slot holds no row; wholeLoggedSeconds() then
// yields an invalid time and the caller keeps its old range.
QString DataView::slotDateTime(const QString &table, int slot) const
{
    QSqlQuery query(logDatabase());
    // The slot's time in the panel's zone now, as the pages show it.
    const bool keyed = logDatabase().record(table).contains(RecordTime::column());
    query.prepare(QStringLiteral("select %1 from %2 where RowCount=?")
                      .arg(keyed ? RecordTime::shownDateTimeSql(RecordTime::zoneOffsetNow()) : QStringLiteral("DateTime"),
                           table));
    query.addBindValue(slot);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// Sets the range to the whole span of the chosen log but reads no page; the rows appear when a
// search or paging button is pressed.
void DataView::slot_selectionChanged(int row)
{
    m_currentPage = 0;
    const int id = m_logIdByRow.value(row, 0);
    int lineCount = -1;
    int currPos = -1;
    QSqlQuery info(logDatabase());
    info.prepare(QStringLiteral("select  LineCount, CurrPos from DataLogFileInfo where Id =?"));
    info.addBindValue(id);
    if (!info.exec())
        qDebug() << "DataView:" << info.lastError().text();
    else if (info.next()) {
        lineCount = info.value(0).toInt();
        currPos = info.value(1).toInt();
    }
    const QString table = dataLogTable(id);
    // The log is read as a ring with currPos as its newest slot. With lineCount 30 and currPos 30
    // it has not wrapped past its start and the oldest row is slot 1; with lineCount 100 and
    // currPos 40 the oldest is slot 41.
    const QDateTime oldest = wholeLoggedSeconds(slotDateTime(table, lineCount == currPos ? 1 : currPos + 1));
    if (oldest.isValid()) {
        m_startEdit->setDateTime(oldest);
        m_rangeStart = oldest.toString(QLatin1String(kDataViewTimeFormat));
    }
    const QDateTime newest = wholeLoggedSeconds(slotDateTime(table, currPos));
    if (newest.isValid()) {
        // The fraction was cut off, so the end is moved up a second: a newest row at 10:00:05.300
        // reads as 10:00:05, and only an end of 10:00:06 still includes it.
        m_rangeEnd = newest.addSecs(1).toString(QLatin1String(kDataViewTimeFormat));
        m_endEdit->setText(m_rangeEnd);
    }
    // An empty log, or a row without an entry in DataLogFileInfo (both values still -1), has no
    // span of its own, so the range is taken from the edit fields.
    if (lineCount < 1 && currPos < 1) {
        m_rangeStart = m_startEdit->text();
        m_rangeEnd = m_endEdit->text();
    }
}

// Writes the range back to the fields in the padded format, so what the operator sees is exactly
// what is queried. It reads the page m_currentPage points to, which is why its callers set that to
// 0 first.
void DataView::search(const QDateTime &start, const QDateTime &end)
{
    m_rangeStart = start.toString(QLatin1String(kDataViewTimeFormat));
    m_rangeEnd = end.toString(QLatin1String(kDataViewTimeFormat));
    m_startEdit->setText(m_rangeStart);
    m_endEdit->setText(m_rangeEnd);
    queryPage(m_rangeStart, m_rangeEnd, m_selector->currentIndex());
}

// A field that does not parse is put back to the last range, and both messages are joined if both
// fail. The search runs only when neither did.
void DataView::slot_DateTimeChanged()
{
    m_currentPage = 0;
    const QDateTime start = parseDateTime(m_startEdit->text());
    const QDateTime end = parseDateTime(m_endEdit->text());
    QString message;
    if (!start.isValid()) {
        m_startEdit->setText(m_rangeStart);
        message = tr("Invalid start datetime!");
    }
    if (!end.isValid()) {
        m_endEdit->setText(m_rangeEnd);
        message += tr("Invalid end datetime!");
    }
    if (message.isEmpty())
        search(start, end);
    else
        showStatus(message);
}

void DataView::slot_realtimeSearch()
{
    m_currentPage = 0;
    const QDateTime start = parseDateTime(m_startEdit->text());
    if (!start.isValid()) {
        m_startEdit->setText(m_rangeStart);
        showStatus(tr("Invalid start datetime!"));
        return;
    }
    // The end field is ignored and replaced by the current time.
    search(start, UtilsHelper::getCurrentDateTime());
}

void DataView::slot_navigateNext()
{
    // queryPage() reads m_currentPage, so it is advanced first and taken back if no row follows.
    // The page on screen stays, since a failed load leaves the model as it was.
    ++m_currentPage;
    if (!queryPage(m_rangeStart, m_rangeEnd, m_selector->currentIndex()))
        --m_currentPage;
}

void DataView::slot_navigatePrev()
{
    if (m_currentPage > 0) {
        --m_currentPage;
        // The flag keeps a return to page 0 from counting as a new search, which would clear the
        // page keys and measure the columns again.
        queryPage(m_rangeStart, m_rangeEnd, m_selector->currentIndex(), true);
    } else {
        showStatus(tr("No more data to be viewed."));
    }
}

void DataView::slot_updateInfo()
{
    loadLogList(false);
}

void DataView::slot_initTimeout()
{
    // The first tick on an empty selector fills it, with at least the blank entry, and a later
    // tick stops the timer.
    if (m_selector->count() > 0)
        m_timer.stop();
    else
        loadLogList(false);
}

// Takes a time sent by the table as the new start and moves the focus to Go; the search itself
// waits for the button.
void DataView::slot_updateTime(const QString &dateTime)
{
    m_startEdit->setText(dateTime);
    m_buttons[Go]->setFocus();
}

void DataView::showStatus(const QString &text)
{
    m_status->setText(text);
}

// Qt's setModel() does not delete the selection model it replaces, so the pointer is fetched
// before the call and deleted after it. The page model is spared because it is reused for the next
// search.
void DataView::dropTableModel()
{
    QAbstractItemModel *old = m_table->model();
    QItemSelectionModel *selection = m_table->selectionModel();
    m_table->setModel(nullptr);
    delete selection;
    if (old != m_pageModel)
        delete old;
    m_pageKeys.clear();
}

void DataView::preparePageQuery(const QSqlDatabase &db, const QString &table)
{
    // The statement is kept while table and driver stay the same; a different driver means another
    // connection, on which the old statement cannot be used.
    if (m_pageTable == table && m_pageQuery.driver() && m_pageQuery.driver() == db.driver())
        return;
    m_pageQuery = QSqlQuery(db);
    // read once, row by row, into the page model: no cached copy of the rows
    m_pageQuery.setForwardOnly(true);
    m_pageTable = table;
    // Keyset paging: a page starts after the last (time, RowCount) of the
    // page before, so a far page costs what the first one does; the offset is
    // only used for a page whose predecessor was never shown.
    // The time is the row's instant (RecordTime), which its index seeks to,
    // shown in the panel's zone now: a change of zone between rows neither
    // reorders nor hides them. A table without the key (not opened by the
    // log thread since) is read by its texts and their index.
    m_pageKeyed = db.record(table).contains(RecordTime::column());
    const int offset = RecordTime::zoneOffsetNow();
    const QString time = m_pageKeyed ? RecordTime::column() : QStringLiteral("DateTime");
    const QString shown = m_pageKeyed ? RecordTime::shownDateTimeSql(offset) : QStringLiteral("DateTime");
    // The three-argument arg() replaces all markers in one pass, so a percent sign inside an
    // inserted SQL piece is not taken for a marker.
    if (!m_pageQuery.prepare(QStringLiteral("select RowCount,TagName,Value,Validity,%2,ValId from %1 where RowCount<? "
                                            "and %3 <= ? and (%3, RowCount) > (?, ?) "
                                            "order by %3 ASC, RowCount ASC limit ? offset ?")
                                 .arg(table, shown, time))) {
        qDebug() << "DataView:" << m_pageQuery.lastError().text();
        // Forgetting the table makes the next call prepare again instead of taking the failed
        // statement for a usable one.
        m_pageTable.clear();
    }
}

// Reads page m_currentPage of the given range for a selector row and returns whether rows were
// shown. The caller sets m_currentPage beforehand; turningBack says that the page was reached with
// Prev.
bool DataView::queryPage(const QString &start, const QString &end, int row, bool turningBack)
{
    if (row < 0)
        return false;
    // Brings the line count up to date, so rows logged since the last page can be reached by this
    // one.
    loadLogList(false);
    const int id = m_logIdByRow.value(row, 0);
    const int lineCount = m_logInfoById.value(id).lineCount;
    if (start.isEmpty() || end.isEmpty() || end < start) {
        showStatus(tr("Operation failed!"));
        return false;
    }
    const QString table = dataLogTable(id);
    const QString searchKey = table + QLatin1Char('\n') + start + QLatin1Char('\n') + end;
    // Paging back to the first page stays in the search: its keys and the
    // widths fitted to that page still hold.
    const bool newSearch = (m_currentPage == 0 && !turningBack) || searchKey != m_pageSearch;
    if (newSearch) {
        m_pageKeys.clear();
        m_pageSearch = searchKey;
    }
    // The range goes in bound: it is the operator's text.
    preparePageQuery(logDatabase(), table);
    // Entry i of m_pageKeys is the last row of page i - 1. Page 0 has no predecessor and starts
    // from the range itself, so entry 0 is never used.
    const bool keyed = m_currentPage > 0 && m_currentPage < m_pageKeys.size();
    if (m_currentPage > 0 && !keyed) {
        // only a page counted from the start can take long enough to be seen
        showStatus(tr("Reading Database,Please wait..."));
        // The query below blocks the event loop, so a mere update() would paint the message only
        // after the wait was over.
        m_status->repaint();
    }
    // Values are bound by position and must follow the order of the question marks: row limit,
    // end, start time, start row, page size, offset. With a line count of 100, RowCount < 101 lets
    // slots up to 100 through.
    m_pageQuery.addBindValue(lineCount + 1);
    const QString after = keyed ? m_pageKeys.at(m_currentPage).first : start;
    m_pageQuery.addBindValue(m_pageKeyed ? QVariant(RecordTime::keyOfShownText(end)) : QVariant(end));
    m_pageQuery.addBindValue(m_pageKeyed ? QVariant(RecordTime::keyOfShownText(after)) : QVariant(after));
    // The smallest possible row number makes the strict pair comparison include rows logged
    // exactly at the start time. A keyed page instead continues behind the last row shown before
    // it.
    m_pageQuery.addBindValue(keyed ? m_pageKeys.at(m_currentPage).second : std::numeric_limits<qint64>::min());
    m_pageQuery.addBindValue(m_rowsPerPage);
    // Without a key the page is counted from the range start: with 20 rows a page, page 2 skips 40
    // rows.
    m_pageQuery.addBindValue(keyed ? 0 : m_rowsPerPage * m_currentPage);
    // A failed statement needs no branch of its own: load() then gets no row and the page is
    // reported as having no data.
    if (!m_pageQuery.exec())
        qDebug() << "DataView:" << m_pageQuery.lastError().text();

    if (!m_pageModel)
        m_pageModel = new DataLogPageModel(this);
    // Both values are taken before load(), which may change the row count; they decide below
    // whether the columns have to be fitted again.
    const bool shown = m_table->model() == m_pageModel;
    const int rowsBefore = m_pageModel->rowCount();
    const bool found = m_pageModel->load(m_pageQuery);
    // no statement stays open on the log between pages
    m_pageQuery.finish();
    if (!found) {
        // Only an empty first page clears the table; running past the last page leaves the rows on
        // screen.
        if (m_currentPage == 0)
            dropTableModel();
        showStatus(tr("No more data to be viewed."));
        return false;
    }
    // a page of another size resets the model: its rows are measured again
    const bool reset = !shown || m_pageModel->rowCount() != rowsBefore;
    if (!shown) {
        dropTableModel();
        m_table->setModel(m_pageModel);
        m_table->setColumnHidden(0, true);
        m_table->setColumnHidden(5, true);
        for (int column = 1; column <= 4; ++column)
            m_pageModel->setHeaderData(column, Qt::Horizontal, tr(kDataViewHeaders[column - 1]));
    }
    // Grows only, so paging back keeps the keys of later pages. After page 0 there are at least
    // two entries, and entry 1 tells page 1 where to start.
    m_pageKeys.resize(qMax(m_pageKeys.size(), m_currentPage + 2));
    m_pageKeys[m_currentPage + 1] = qMakePair(m_pageModel->lastDateTime(), m_pageModel->lastRowCount());
    if (reset || newSearch)
        fitColumns();
    showStatus(tr("Operation succeed!Current Page is %1!").arg(m_currentPage + 1));
    return true;
}

// Widths and heights follow the first page of a search; later pages, and
// that page when paged back to, keep them, so paging measures no text.
void DataView::fitColumns()
{
    m_table->resizeColumnsToContents();
    m_table->resizeRowsToContents();
    int total = 0;
    const int columns = m_pageModel->columnCount();
    for (int column = 0; column < columns; ++column)
        total += m_table->columnWidth(column);
    // The width the rows get once laid out: a fresh model's scroll bar shows
    // only after this, and the spare width must not shrink when it does.
    const QSize room = m_table->maximumViewportSize();
    // The scroll bar's width is taken off only when the rows are taller than the room and the
    // policy lets the bar appear.
    int width = room.width();
    if (m_table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && m_table->verticalHeader()->length() > room.height())
        width -= m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table->verticalScrollBar());
    const int spare = width - total;
    if (spare > 0) {
        // Hidden columns report a width of 0 but count as columns here. With 600 pixels of room
        // and 480 in use, the spare 120 divided by six columns widens each by 20. Without spare
        // width the columns keep their content widths.
        const int extra = spare / columns;
        for (int column = 0; column < columns; ++column)
            m_table->setColumnWidth(column, m_table->columnWidth(column) + extra);
    }
}

void DataView::slot_print()
{
    PrinterServer *printer = PrinterServer::instance();
    // One print at a time: a request made while the server thread runs is dropped, and its print
    // source is left untouched.
    if (printer->isRunning())
        return;
    QDir().mkpath(UtilsHelper::boardPath(QStringLiteral("/home/temp")));
    DataLogPrintRecord record;
    record.dataLogId = m_datalogId;
    record.dpi = logicalDpiY();
    record.recordName = m_selector->currentText();
    record.startTime = m_startEdit->text();
    record.endTime = m_endEdit->text();
    record.databasePath = logDatabase().databaseName();
    // The server copies it: the view may go while it prints.
    printer->setPrintSource(&record, PrinterServer::DataLog);
    printer->start(QThread::InheritPriority);
}

void DataView::dataLogDBCreated()
{
    // While the flag is set, loadLogList() selects the configured log by its id instead of keeping
    // the name now in the selector.
    m_restoringLog = true;
    if (m_display)
        loadLogList(true);
    m_restoringLog = false;
}

void DataView::dataLogCleared(int logId)
{
    // Runs the search again from the fields, so the cleared rows leave the table.
    if (logId == m_datalogId)
        slot_DateTimeChanged();
}

void DataView::setDisplay(bool on)
{
    m_display = on;
    if (on)
        loadLogList(true);
}

QList<QWidget *> DataView::children_() const
{
    QList<QWidget *> widgets{ m_group, m_selector, m_startLabel, m_endLabel, m_startEdit, m_endEdit, m_table, m_status };
    for (QSSPushButton *button : m_buttons)
        widgets.append(button);
    return widgets;
}

void DataView::setViewPalette(const QPalette &palette)
{
    m_palette = palette;
    setPalette(palette);
    for (QWidget *widget : { static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_startLabel),
                             static_cast<QWidget *>(m_endLabel), static_cast<QWidget *>(m_group) })
        widget->setPalette(palette);
    // Input fields paint with Base and Text, buttons with Button and ButtonText, so the window
    // colours are copied to those roles for each colour group.
    QPalette fields = palette;
    QPalette buttons = palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = QPalette::ColorGroup(group);
        fields.setColor(g, QPalette::Base, palette.color(g, QPalette::Window));
        fields.setColor(g, QPalette::Text, palette.color(g, QPalette::WindowText));
        buttons.setColor(g, QPalette::Button, palette.color(g, QPalette::Window));
        buttons.setColor(g, QPalette::ButtonText, palette.color(g, QPalette::WindowText));
    }
    m_startEdit->setPalette(fields);
    m_endEdit->setPalette(fields);
    m_selector->setPalette(fields);
    // The drop-down list is a widget of its own and is given the palette separately.
    m_selector->view()->setPalette(fields);
    for (QSSPushButton *button : m_buttons)
        button->setPalette(buttons);
}

QPalette DataView::tablePalette() const
{
    return m_table->palette();
}

void DataView::setTablePalette(const QPalette &palette)
{
    m_table->setPalette(palette);
    m_table->viewport()->setPalette(palette);
}

QPalette DataView::tableHeaderPalette() const
{
    return m_table->horizontalHeader()->palette();
}

void DataView::setTableHeaderPalette(const QPalette &palette)
{
    m_table->horizontalHeader()->setPalette(palette);
    m_table->verticalHeader()->setPalette(palette);
    m_table->viewport()->update();
}

void DataView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    setStyleSheet(sheet);
}

void DataView::setButtonStatus(const QBitArray &bits)
{
    m_buttonStatus = bits;
    // The size test comes first because testBit() needs an index within the array. Missing bits
    // count as off, so an array of three bits hides the buttons from index 3 on.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(i < bits.size() && bits.testBit(i));
}

void DataView::retranslate()
{
    m_group->setTitle(tr("Select dataLog"));
    m_startLabel->setText(tr("Start Time:"));
    m_endLabel->setText(tr("End Time:"));
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setText(tr(kDataViewButtons[i].text));
    // The table has no model while the constructor runs or after an empty search; queryPage() sets
    // the headers itself when it attaches the model.
    if (QAbstractItemModel *model = m_table->model()) {
        for (int column = 1; column <= 4 && column < model->columnCount(); ++column)
            model->setHeaderData(column, Qt::Horizontal, tr(kDataViewHeaders[column - 1]));
    }
}

void DataView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The last message was translated when it was shown and cannot be translated again, so it
        // is blanked.
        showStatus(QStringLiteral(" "));
    } else if (event->type() == QEvent::FontChange) {
        for (QWidget *widget : children_())
            widget->setFont(font());
        update();
    }
    QSSWidget::changeEvent(event);
}
