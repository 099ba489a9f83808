/*
 * Shows operation records from an SQLite file for a range of time. The range comes from the two
 * fields when Search is pressed or, while the fields are hidden, from a timer that sets it anew
 * every second. Both check the user's right, store the range as text and call queryRecords, which
 * replaces the model's rows. Column visibility and widths are kept in members, because they have
 * to be applied again after each query. Fonts and widths arrive as bytes in the project's stream
 * format.
 */
#include "OperationRecordView.h"

#include "CalendarLineEdit.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "OperationRecordTable.h"
#include "QSSLabel.h"
#include "QSSPushButton.h"
#include "RecordTableDelegate.h"
#include "StreamVersion.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// Fixed width with the largest unit first, so comparing two texts compares the times: "08:59:59"
// sorts before "09:00:00". The range check and the query both depend on this.
const char *const kFormat = "yyyy-MM-dd hh:mm:ss";
// Only marked for translation here and translated at use, so a language change can set them again.
// The order must match the columns of the select in queryRecords.
const char *const kHeaders[OperationRecordView::kColumns] = { QT_TRANSLATE_NOOP("OperationRecordView", "UserName"),
                                                              QT_TRANSLATE_NOOP("OperationRecordView", "ComponentName"),
                                                              QT_TRANSLATE_NOOP("OperationRecordView", "Date"),
                                                              QT_TRANSLATE_NOOP("OperationRecordView", "Time"),
                                                              QT_TRANSLATE_NOOP("OperationRecordView", "ActionDescription") };

// The views' own reading connection, in the GUI thread; opened read-only so
// that it never makes the writer's file, retried until the file exists.
QSqlDatabase readingConnection()
{
    const QString name = QLatin1String(OperationRecordView::kConnection);
    // Adding a connection under a name in use would replace the one the other views hold, so an
    // existing one is fetched, without opening it yet.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (db.isOpen())
        return db;
    const QString path = UtilsHelper::HMIFunctionPath(HMIFunction_OperationRecord);
    // The connection is returned closed; callers must test isOpen.
    if (!QFileInfo::exists(path))
        return db;
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(OperationRecordView::kBusyTimeoutMs));
    if (!db.open())
        qDebug() << "OperationRecordView:" << db.lastError().text();
    return db;
}

} // namespace

OperationRecordView::OperationRecordView(QWidget *parent)
    : QSSWidget(parent)
    , m_model(new QSqlQueryModel(this))
    , m_columnStatus(kColumns, true)
{
    // The fields come after every member is made: a child widget is matched
    // against the application's style sheet at once, which reads this view's
    // properties (its style sheet string among them).
    m_startLabel = new QSSLabel(this);
    m_startEdit = new CalendarLineEdit(this);
    m_endLabel = new QSSLabel(this);
    m_endEdit = new CalendarLineEdit(this);
    m_searchButton = new QSSPushButton(this);
    m_table = new OperationRecordTable(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *grid = new QGridLayout;
    grid->addWidget(m_startLabel, 0, 0);
    grid->addWidget(m_startEdit, 0, 1, 1, 3);
    grid->addWidget(m_endLabel, 0, 4);
    grid->addWidget(m_endEdit, 0, 5, 1, 3);
    grid->addWidget(m_searchButton, 0, 8, 1, 3);
    m_searchButton->setObjectName(QStringLiteral("Search"));
    layout->addLayout(grid);
    layout->addWidget(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(OperationRecordTable::kDescriptionColumn, new RecordTableDelegate(m_table));
    connect(m_searchButton, &QPushButton::clicked, this, &OperationRecordView::slot_DateTimeChanged);
    // Only the interval is set here; setIsHideFindOptions starts and stops the timer.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &OperationRecordView::slot_timeout);

    QByteArray widths;
    QDataStream out(&widths, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The default widths take the same form as the project's: the count 5, then five numbers. They
    // pass through setColumnWidths, so the stored bytes and the applied widths agree from the
    // start.
    out << qint32(kColumns);
    for (qint32 width : { 100, 200, 100, 100, 200 })
        out << width;
    setColumnWidths(widths);

    const int type = HMIMetaInfo::deviceType();
    // Types 16 and 4 get a least width and no least height. The limit to the screen size below is
    // a separate test, so a view on type 4 has both.
    if (type == 16 || type == 4)
        setMinimumWidth(270);
    else
        setMinimumSize(300, 140);
    if (type != 5 && type != 9 && type != 13 && HMIMetaInfo::screenSize().isValid())
        setMaximumSize(HMIMetaInfo::screenSize());
    retranslate();
    queryRecords();
    const QString now = UtilsHelper::getCurrentDateTime().toString(QLatin1String(kFormat));
    // The reference is the moment from which the timer's open-ended range counts.
    m_startText = m_endText = m_referenceText = now;
    m_startEdit->setText(now);
    m_endEdit->setText(now);
}

OperationRecordView::~OperationRecordView() = default;

// Reads what an operator may type, so the numbers need no leading zeros. A date alone, or a time
// without exactly three parts, means midnight: "7:30" gives 00:00:00. Letters become 0, which is
// no month or day, and the result is then a null time.
QDateTime OperationRecordView::parseDateTime(const QString &text)
{
    const int space = text.indexOf(QLatin1Char(' '));
    const QStringList date = text.left(space < 0 ? text.size() : space).split(QLatin1Char('-'));
    if (date.size() != 3)
        return QDateTime();
    QTime time(0, 0, 0);
    if (space >= 0) {
        const QStringList parts = text.mid(space + 1).split(QLatin1Char(':'));
        if (parts.size() == 3)
            time = QTime(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
    }
    const QDateTime result(QDate(date.at(0).toInt(), date.at(1).toInt(), date.at(2).toInt()), time);
    return result.isValid() ? result : QDateTime();
}

bool OperationRecordView::granted(bool offerLogon) const
{
    // An id of -1 means no right is needed, and the user model is not asked.
    return m_authorizationId == -1 || userModel()->checkAuthority(m_authorizationId, offerLogon);
}

void OperationRecordView::slot_DateTimeChanged()
{
    if (!granted(true))
        return;
    const QDateTime start = parseDateTime(m_startEdit->text());
    const QDateTime end = parseDateTime(m_endEdit->text());
    // Each field is judged by itself: a bad one gets its last accepted text back while a good one
    // keeps what was typed. The query runs only when both are good.
    if (!start.isValid())
        m_startEdit->setText(m_startText);
    if (!end.isValid())
        m_endEdit->setText(m_endText);
    if (!start.isValid() || !end.isValid())
        return;
    // Written back in the fixed format, since the texts are compared as strings: a typed 7:5:0
    // becomes 07:05:00.
    m_startText = start.toString(QLatin1String(kFormat));
    m_endText = end.toString(QLatin1String(kFormat));
    m_startEdit->setText(m_startText);
    m_endEdit->setText(m_endText);
    queryRecords();
}

void OperationRecordView::slot_timeout()
{
    // Asked silently: a refused right must not offer the logon every second.
    if (!granted(false))
        return;
    const QString format = QLatin1String(kFormat);
    // This range slides: it covers the 24 hours up to now, and the reference moves with it.
    if (m_isPreviousDay) {
        const QDateTime now = UtilsHelper::getCurrentDateTime();
        m_referenceText = now.toString(format);
        m_startText = now.addDays(-1).toString(format);
        m_endText = m_referenceText;
    } else {
        // Here the start stays at the reference and the end lies ten years after it, so records
        // written from then on fall inside the range.
        const QDateTime reference = QDateTime::fromString(m_referenceText, format);
        m_startText = m_referenceText;
        m_endText = reference.addYears(10).toString(format);
    }
    queryRecords();
}

void OperationRecordView::queryRecords()
{
    // An empty or reversed range leaves the rows already shown in place.
    if (m_startText.isEmpty() || m_endText.isEmpty() || m_endText < m_startText)
        return;
    QSqlDatabase db = readingConnection();
    // The file may not exist yet; the next call tries again.
    if (!db.isOpen())
        return;
    int lineCount = 0;
    int position = 0;
    {
        // The inner block ends this statement before the next begins, so it holds no read lock on
        // the file. If it fails or finds no row, the line count stays 0 and the query below still
        // runs with it.
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("select  LineCount,  CurrPos from OperationRecordInfo")))
            qDebug() << "OperationRecordView:" << info.lastError().text();
        else if (info.next()) {
            lineCount = info.value(0).toInt();
            position = info.value(1).toInt();
        }
    }
    // While the timer drives the view, an unchanged position means the table was already filled
    // for it. Leaving here avoids a model reset every second, which would disturb the selection
    // and the scrolling.
    if (m_isHideFindOptions && position == m_lastPosition)
        return;
    QSqlQuery query(db);
    // The sort direction cannot be bound as a value, so one of two fixed words is inserted; the
    // limits are bound. Rows numbered above the line count read before are left out.
    query.prepare(QStringLiteral("select UserName, ComponentName, Date, Time, ActionDescription from OperationRecordTable "
                                 "where RowCount<= ? and ModifyTime >= ? and ModifyTime <= ? order by ModifyTime %1")
                      .arg(m_isOrder ? QLatin1String("ASC") : QLatin1String("DESC")));
    query.addBindValue(lineCount);
    query.addBindValue(m_startText);
    query.addBindValue(m_endText);
    // The last position is not updated on this path, so the next tick queries again, and the old
    // rows stay.
    if (!query.exec()) {
        qDebug() << "OperationRecordView:" << query.lastError().text();
        return;
    }
    ++m_queries;
    // Taken before setQuery, which resets the model and loses the current cell.
    const QModelIndex current = m_table->currentIndex();
    m_model->setQuery(std::move(query));
    if (m_isHideFindOptions) {
        m_lastPosition = position;
        // Restored by row number, not by record: with the newest first, one new record on top
        // means that row 4 now shows what row 3 showed.
        if (current.isValid())
            m_table->setCurrentIndex(m_model->index(current.row(), current.column()));
    }
    // The model accepts header texts only for columns it has, so they wait for the first
    // successful query. retranslate looks at the same flag.
    if (!m_headersSet) {
        m_headersSet = true;
        for (int column = 0; column < kColumns; ++column)
            m_model->setHeaderData(column, Qt::Horizontal, tr(kHeaders[column]));
    }
    applyColumnStatus();
    applyColumnWidths();
    // SQLite does not report the size of a result, so the model loads rows in blocks. Loading them
    // all here makes the row count and the scroll bar cover the whole result.
    while (m_model->canFetchMore())
        m_model->fetchMore();
}

void OperationRecordView::updateTable()
{
    // Passes the caller's tick on to the table, which moves the scrolling description one step.
    m_table->slot_tableTimeOut();
}

void OperationRecordView::applyColumnStatus()
{
    // A set bit shows its column: the bits 1, 1, 0, 1, 1 hide Date. Columns beyond the last bit
    // keep their state.
    for (int column = 0; column < m_columnStatus.size(); ++column)
        m_table->setColumnHidden(column, !m_columnStatus.testBit(column));
}

void OperationRecordView::setColumnStatus(const QBitArray &bits)
{
    m_columnStatus = bits;
    applyColumnStatus();
}

void OperationRecordView::setColumnWidths(const QByteArray &bytes)
{
    m_columnWidths = bytes;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    qint32 count = 0;
    in >> count;
    // The count in the data is capped at the columns there are, so m_widths is not overrun. Data
    // for three columns, or data that breaks off after three, changes the first three widths and
    // leaves the others.
    for (int column = 0; column < qMin(int(count), kColumns) && in.status() == QDataStream::Ok; ++column) {
        qint32 width = 0;
        in >> width;
        if (in.status() == QDataStream::Ok)
            m_widths[column] = width;
    }
    applyColumnWidths();
}

// The table has its columns only once a query gave them, and a new query
// resets their widths: they are applied again after each.
void OperationRecordView::applyColumnWidths()
{
    for (int column = 0; column < kColumns; ++column)
        m_table->setColumnWidth(column, m_widths[column]);
}

QFont OperationRecordView::fontForLanguage() const
{
    QDataStream in(m_tableFont);
    setProjectStreamVersion(in);
    QMap<QString, QFont> fonts;
    in >> fonts;
    // Unreadable or empty data, or a language without an entry, gives the font the table already
    // has.
    return in.status() == QDataStream::Ok ? fonts.value(HMIMetaInfo::currentI18n(), m_table->font()) : m_table->font();
}

void OperationRecordView::setTableFont(const QByteArray &fonts)
{
    m_tableFont = fonts;
    const QFont font = fontForLanguage();
    m_table->setFont(font);
    m_table->horizontalHeader()->setFont(font);
}

QPalette OperationRecordView::tablePalette() const
{
    return m_table->palette();
}

void OperationRecordView::setTablePalette(const QPalette &palette)
{
    m_table->setPalette(palette);
}

QPalette OperationRecordView::tableHeaderPalette() const
{
    return m_table->horizontalHeader()->palette();
}

void OperationRecordView::setTableHeaderPalette(const QPalette &palette)
{
    m_table->horizontalHeader()->setPalette(palette);
    m_table->viewport()->update();
}

void OperationRecordView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    setStyleSheet(sheet);
}

void OperationRecordView::setIsTransparent(bool on)
{
    m_isTransparent = on;
    // The stored sheet is left untouched while the view is transparent, so switching off can bring
    // it back.
    setStyleSheet(on ? QStringLiteral("background-color:transparent") : m_styleSheet);
}

void OperationRecordView::setIsHideFindOptions(bool on)
{
    m_isHideFindOptions = on;
    for (QWidget *widget : { static_cast<QWidget *>(m_startLabel), static_cast<QWidget *>(m_startEdit),
                             static_cast<QWidget *>(m_endLabel), static_cast<QWidget *>(m_endEdit),
                             static_cast<QWidget *>(m_searchButton) })
        widget->setVisible(!on);
    // The timer runs only while the fields are hidden; once they are visible, the range stays
    // until Search is pressed.
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

void OperationRecordView::retranslate()
{
    m_startLabel->setText(tr("Start Time:"));
    m_endLabel->setText(tr("End Time:"));
    m_searchButton->setText(tr("Search"));
    if (m_headersSet) {
        for (int column = 0; column < kColumns; ++column)
            m_model->setHeaderData(column, Qt::Horizontal, tr(kHeaders[column]));
    }
}

void OperationRecordView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The stored map is read again, because another language may have its own font.
        if (!m_tableFont.isEmpty())
            setTableFont(m_tableFont);
    } else if (event->type() == QEvent::FontChange) {
        // The table is left out, as its font is set by setTableFont.
        for (QWidget *widget : { static_cast<QWidget *>(m_startLabel), static_cast<QWidget *>(m_startEdit),
                                 static_cast<QWidget *>(m_endLabel), static_cast<QWidget *>(m_endEdit),
                                 static_cast<QWidget *>(m_searchButton) })
            widget->setFont(font());
    }
    QSSWidget::changeEvent(event);
}
