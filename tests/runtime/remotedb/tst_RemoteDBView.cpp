/*
 * Drives a RemoteDBView against a MariaDB server started for the run and checks its table, page
 * label and name box. The server, the project and the main window are built once and shared;
 * makeView builds a new view for a test and waits for the link. A test then clicks a button, waits
 * in settled for the answer and compares what is shown. Tags outlive the view, so cleanup empties
 * the name tag between tests, and init starts the server again if it is down.
 */
#include "CalendarLineEdit.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "MariaDbServer.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTableView.h"
#include "RemoteDBManager.h"
#include "RemoteDBView.h"
#include "RequirePeer.h"
#include "RuntimeProject.h"
#include "SQlDataManager.h"
#include "TestTimeScale.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QLayout>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// An upper bound: waits with it end as soon as their condition holds. QuietMs is waited in full,
// to show that nothing more happens.
const int WaitMs = scaledMs(20000);
const int QuietMs = scaledMs(1000);

// The ids tie the tag records to the server's connectOrderTagId and statusTagId, so both sides of
// the description use these constants.
enum Tag { TableName = 1, Order = 10, Status = 11 };

// Whole seconds, because rowsStatement writes it without milliseconds: the first row then lies
// exactly on the range's lower bound.
const QDateTime kStart(QDate(2024, 3, 1), QTime(8, 0, 0));

QJsonObject internalTag(int id, const char *type, int address, const QString &initial)
{
    QJsonObject record{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", type },
                        { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(address) },
                        { "initial", initial } };
    // Wrapped in QByteArray to compare the characters; two plain char pointers would compare
    // addresses.
    if (QByteArray(type) == "string")
        record.insert("byteLength", 32);
    return record;
}

QJsonObject description(quint16 port)
{
    const auto setting = [](const char *mode, const char *name, const QString &value) {
        return QJsonObject{ { mode, 1 }, { name, value } };
    };
    const QJsonObject server{
        { "DBType", QJsonObject{ { "DBTypeValue", 1 } } },
        { "IP", setting("ipValueMode", "ipValue", QStringLiteral("127.0.0.1")) },
        { "Port", setting("portValueMode", "portValue", QString::number(port)) },
        { "Username", setting("usernameValueMode", "usernameValue", QLatin1String(MariaDbServer::kUser)) },
        { "Password", setting("passwordValueMode", "passwordValue", QLatin1String(MariaDbServer::kPassword)) },
        { "DatabasedName", setting("dbNameValueMode", "dbNameValue", QLatin1String(MariaDbServer::kDatabase)) },
        { "Other", QJsonObject{ { "connectOrderTagId", Order }, { "statusTagId", Status } } },
    };
    QJsonObject d = RuntimeProject::withScreens(QJsonArray(), QJsonArray{ 1 });
    // Status starts at 9, neither the 1 nor the 2 the tests wait for, so a first wait cannot pass
    // on the initial value.
    d.insert("tags", QJsonObject{ { "records", QJsonArray{ internalTag(TableName, "string", 100, ""),
                                                           internalTag(Order, "uint16", 130, "1"),
                                                           internalTag(Status, "uint16", 131, "9") } } });
    d.insert("remoteDB", QJsonObject{ { "server", server } });
    return d;
}

// `count` rows one minute apart from kStart, "Id" 1.. in time order.
QString rowsStatement(const QString &table, int count)
{
    // seq_1_to_N is MariaDB's sequence table, which yields 1 to N without stored data. Row n gets
    // Id n and the time kStart + (n - 1) minutes: row 101 is at 09:40, row 250 at 12:09.
    return QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1(Id int primary key, DateTime datetime, v int);"
                          "INSERT INTO %1 SELECT seq, '%2' + INTERVAL (seq - 1) MINUTE, seq * 10 FROM seq_1_to_%3;")
        .arg(table, kStart.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .arg(count);
}

} // namespace

// The remote-database view on a MariaDB server of the test's own, offscreen:
// counts and pages by time (both bounds included), the order, names that
// are no table of the server, the link down, the name tag written once, and
// a view deleted while its question is on the way.
class tst_RemoteDBView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these slots itself: initTestCase and cleanupTestCase once, init and cleanup
    // around every test and every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void pages_data();
    void pages();
    void newestFirst();
    void datesShownWhole();
    void namesThatAreNoTable_data();
    void namesThatAreNoTable();
    void linkDown();
    void nameTagWrittenOnce();
    void deletedWhileAsking();

private:
    void makeView(const QString &table, int minutes);
    void click(RemoteDBView::Button which);
    // Waits until the view has no question open.
    bool settled();
    QString cell(int row, int column) const;
    HMIService *service() const { return HMIService::getHMIService(); }

    MariaDbServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<RemoteDBView> m_view;
};

void tst_RemoteDBView::initTestCase()
{
    PANEL_REQUIRE_PEER(MariaDbServer::available(), QStringLiteral("MariaDB"), debianPackage(MariaDbServer::packages()));
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    // 250 rows leave a part-filled last page, 200 fill their pages exactly. Table y is only there
    // to survive namesThatAreNoTable. A null result means failure here.
    QVERIFY(!m_server.sql(rowsStatement("log250", 250) + rowsStatement("log200", 200) + "CREATE TABLE y(a int);")
                 .isNull());
    m_project = std::make_unique<RuntimeProject>();
    // The description holds the server's port, so it is written after the start and before the
    // window is built from it.
    QVERIFY(m_project->write(description(m_server.port())));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
}

void tst_RemoteDBView::cleanupTestCase()
{
    // The view works with the window's remoteDBManager, so it goes first.
    m_view.reset();
    m_window.reset();
}

void tst_RemoteDBView::init()
{
    // A check that fails in linkDown between stop and start leaves the test at once, with the
    // server down. The tables are not filled again here, so they have to outlast a restart.
    if (!m_server.isRunning())
        QVERIFY(m_server.start());
}

void tst_RemoteDBView::cleanup()
{
    m_view.reset();
    // The name tag outlives the view: the next test starts without a name.
    service()->setTagValue(TableName, QString(), 0, 0, false, true, 0, false);
    // Polled, so that no test begins with the old name still in the tag; nameTagWrittenOnce counts
    // on an empty one.
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(TableName).toString(), QString(), WaitMs);
}

void tst_RemoteDBView::makeView(const QString &table, int minutes)
{
    m_view = std::make_unique<RemoteDBView>(m_window->remoteDBManager());
    m_view->resize(600, 400);
    m_view->show();
    m_view->setTagId(TableName);
    m_view->nameEdit()->setText(table);
    m_view->startEdit()->setDateTime(kStart);
    // 1000 minutes reach past the last row of either table; 100 minutes end at 09:40, the very
    // time of row 101.
    m_view->endEdit()->setDateTime(kStart.addSecs(60 * minutes));
    // Created, the view makes the link look at its order tag (1): it connects.
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Status).toInt(), 1, WaitMs);
}

// Returns without waiting for the answer, so callers follow it with settled unless they want the
// question left open.
void tst_RemoteDBView::click(RemoteDBView::Button which)
{
    QTest::mouseClick(m_view->button(which), Qt::LeftButton);
}

bool tst_RemoteDBView::settled()
{
    QElapsedTimer waited;
    waited.start();
    // qWait runs the event loop, which lets the answer in; a plain sleep would block it. With no
    // question open the result is true at once, on a timeout it is false.
    while (m_view->dataManager()->isWaiting() && waited.elapsed() < WaitMs)
        QTest::qWait(10);
    return !m_view->dataManager()->isWaiting();
}

QString tst_RemoteDBView::cell(int row, int column) const
{
    QAbstractItemModel *model = m_view->table()->model();
    return model->data(model->index(row, column)).toString();
}

void tst_RemoteDBView::pages_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("minutes");     // the range's end after the start
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("lastLabel");
    QTest::addColumn<QString>("lastFirstId");
    QTest::addColumn<int>("lastRows");
    // Pages hold 100 rows: 100 + 100 + 50, so the third starts at Id 201.
    QTest::newRow("250 rows") << "log250" << 1000 << "1/3" << "3/3" << "201" << 50;
    QTest::newRow("200 rows: no empty page") << "log200" << 1000 << "1/2" << "2/2" << "101" << 100;
    // The row at the start itself is counted and listed: rows 1..101.
    QTest::newRow("the start's row") << "log250" << 100 << "1/2" << "2/2" << "101" << 1;
}

void tst_RemoteDBView::pages()
{
    QFETCH(QString, table);
    QFETCH(int, minutes);
    QFETCH(QString, label);
    QFETCH(QString, lastLabel);
    QFETCH(QString, lastFirstId);
    QFETCH(int, lastRows);
    makeView(table, minutes);
    click(RemoteDBView::Search);
    QVERIFY(settled());
    QCOMPARE(m_view->pageLabel()->text(), label);
    // Every data row has more than 100 rows in range, so the first page is full.
    QCOMPARE(m_view->table()->model()->rowCount(), 100);
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
    click(RemoteDBView::Last);
    QVERIFY(settled());
    QCOMPARE(m_view->pageLabel()->text(), lastLabel);
    QCOMPARE(m_view->table()->model()->rowCount(), lastRows);
    QCOMPARE(cell(0, 0), lastFirstId);
    // From 2/2 this already reaches page one, and First then asks for the page shown; from 3/3
    // First really moves.
    click(RemoteDBView::Prev);
    QVERIFY(settled());
    click(RemoteDBView::First);
    QVERIFY(settled());
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
    QCOMPARE(m_view->pageLabel()->text(), label);
}

// `ascending` set: the newest rows first.
void tst_RemoteDBView::newestFirst()
{
    makeView("log250", 1000);
    m_view->setAscending(true);
    click(RemoteDBView::Search);
    QVERIFY(settled());
    // Ids rise with time, so Id 250 is the newest; the second cell shows that the order goes on
    // downwards.
    QCOMPARE(cell(0, 0), QStringLiteral("250"));
    QCOMPARE(cell(1, 0), QStringLiteral("249"));
}

// At the demo's size and font the date boxes show the whole date-time: the
// cursor goes from its first to its last character without a scroll.
void tst_RemoteDBView::datesShownWhole()
{
    makeView("log250", 10);
    QFont font = m_view->font();
    font.setPixelSize(14);
    m_view->setFont(font);
    m_view->resize(560, 300);
    // Applies the new size and font now, so the boxes have their final widths before they are
    // measured.
    m_view->layout()->activate();
    for (CalendarLineEdit *box : { m_view->startEdit(), m_view->endEdit() }) {
        box->setCursorPosition(0);
        // QLineEdit updates its horizontal scroll while painting, so each cursor move needs a grab
        // before the position is read.
        box->grab();
        const int first = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        box->end(false);
        box->grab();
        const int last = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        const int text = box->fontMetrics().horizontalAdvance(box->text());
        // In a box too narrow, the text scrolls and the cursor stops at the edge: 130 px of text
        // with 100 px visible gives a distance near 100. One pixel is allowed for rounding.
        QVERIFY2(last - first >= text - 1, qPrintable(QStringLiteral("%1 of %2 px shown, box %3 px")
                                                          .arg(last - first).arg(text).arg(box->width())));
    }
}

void tst_RemoteDBView::namesThatAreNoTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a statement") << "x; drop table y";
    // The name above would act if put bare into a statement; this one would act between backticks,
    // as its own backtick ends the quoted name and -- drops the rest.
    QTest::newRow("a quoted statement") << "log250`; drop table y; --";
    QTest::newRow("unknown") << "nosuchtable";
    QTest::newRow("empty") << "";
}

// Only a table the server lists is read: nothing is shown, y stays.
void tst_RemoteDBView::namesThatAreNoTable()
{
    QFETCH(QString, name);
    makeView(name, 1000);
    click(RemoteDBView::Search);
    QVERIFY(settled());
    QCOMPARE(m_view->table()->model()->rowCount(), 0);
    // No rows still count as one page, so the label does not fall to 1/0.
    QCOMPARE(m_view->pageLabel()->text(), QStringLiteral("1/1"));
    // Asked of the server directly, not through the view.
    QCOMPARE(m_server.sql("select count(*) from information_schema.tables where table_name='y'"), QStringLiteral("1"));
}

// The link down: nothing, and the label says why (a search meanwhile too);
// the link back: the page shown before comes back by itself.
void tst_RemoteDBView::linkDown()
{
    makeView("log250", 1000);
    click(RemoteDBView::Search);
    QVERIFY(settled());
    click(RemoteDBView::Next);
    QVERIFY(settled());
    QCOMPARE(m_view->pageLabel()->text(), QStringLiteral("2/3"));
    m_server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Status).toInt(), 2, WaitMs);
    // The link's news reaches the view queued.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->table()->model()->rowCount(), 0, WaitMs);
    // Compared without a wait: the label has to be set by the time the rows are gone.
    QCOMPARE(m_view->pageLabel()->text(), QStringLiteral("No link"));
    QVERIFY(m_server.start());
    QTRY_COMPARE_WITH_TIMEOUT(m_view->pageLabel()->text(), QStringLiteral("2/3"), WaitMs);
    // Page 2 starts at Id 101. No button was clicked since the server came back.
    QTRY_COMPARE_WITH_TIMEOUT(cell(0, 0), QStringLiteral("101"), WaitMs);

    m_server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_view->pageLabel()->text(), QStringLiteral("No link"), WaitMs);
    click(RemoteDBView::Search);
    QVERIFY(settled());
    QCOMPARE(m_view->table()->model()->rowCount(), 0);
    QCOMPARE(m_view->pageLabel()->text(), QStringLiteral("No link"));
    QVERIFY(m_server.start());
    // The search made without a link counts: it replaces page 2, so the first page comes back.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->pageLabel()->text(), QStringLiteral("1/3"), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->table()->model()->rowCount(), 100, WaitMs);
}

// The name goes to the tag once, on Return (not per keystroke); a new tag
// value shows in the edit.
void tst_RemoteDBView::nameTagWrittenOnce()
{
    makeView(QString(), 1000);
    // Set up after makeView, so changes during the setup are not counted. The signal comes for
    // other tags too, hence the filter on the id below.
    QSignalSpy writes(service(), &HMIService::tagValueChanged);
    m_view->nameEdit()->setFocus();
    QTest::keyClicks(m_view->nameEdit(), QStringLiteral("log200"));
    // Long enough for a write per keystroke, if there were one, to reach the tag.
    QTest::qWait(QuietMs);
    QCOMPARE(service()->tagValue(TableName).toString(), QString());
    QTest::keyClick(m_view->nameEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(TableName).toString(), QStringLiteral("log200"), WaitMs);
    click(RemoteDBView::Search);
    QVERIFY(settled());
    // Gives a second write, after Return or the search, time to show up in the count.
    QTest::qWait(QuietMs);
    int nameWrites = 0;
    for (const QList<QVariant> &change : writes)
        nameWrites += change.at(0).toInt() == TableName ? 1 : 0;
    QCOMPARE(nameWrites, 1);
    // Called directly, so only the edit's text is tested; the tag itself keeps log200.
    m_view->slot_tagIdChanged(QStringLiteral("log250"), 0, TableName);
    QCOMPARE(m_view->nameEdit()->text(), QStringLiteral("log250"));
}

// The answer to a view deleted meanwhile reaches no one.
void tst_RemoteDBView::deletedWhileAsking()
{
    makeView("log250", 1000);
    click(RemoteDBView::Search);
    // A QPointer turns null when its object dies, which shows that the data manager goes with the
    // view.
    QPointer<SQlDataManager> data(m_view->dataManager());
    // No settled before this: the view has to go while the question is open.
    m_view.reset();
    QVERIFY(!data);
    // Runs the event loop so that a late answer arrives while no view exists.
    QTest::qWait(QuietMs);
    // The link still answers the next view.
    makeView("log200", 1000);
    click(RemoteDBView::Search);
    QVERIFY(settled());
    // log200 gives two pages; an answer left over from log250 would give 1/3.
    QCOMPARE(m_view->pageLabel()->text(), QStringLiteral("1/2"));
}

QTEST_MAIN(tst_RemoteDBView)
#include "tst_RemoteDBView.moc"
