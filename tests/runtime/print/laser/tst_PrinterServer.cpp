/*
 * Runs whole print jobs through the PrinterServer singleton and checks the statuses reported, the
 * bytes left in the printer node and the converter calls made. A PrinterBed made anew in each job
 * test supplies the root folder, the node with its device id and the recording converter, while
 * init() rebuilds the recipe to print. Most jobs run to their end inside bed.print();
 * requestWhileRunningIsDropped() drives the server itself so that it can act in mid-job. The
 * singleton outlives the single tests and is released after the last.
 */
#include "PageCanvas.h"
#include "PrinterBed.h"
#include "RecipePrintRecord.h"
#include "SupportedPrinter.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// A recipe's entry table of `rows` rows, names and values.
std::unique_ptr<QStandardItemModel> entries(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 2);
    model->setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Value") });
    for (int row = 0; row < rows; ++row) {
        // The model takes ownership of the items, so nothing is deleted here. Three rows give
        // Element 1 to Element 3 with the values 0, 10 and 20.
        model->setItem(row, 0, new QStandardItem(QStringLiteral("Element %1").arg(row + 1)));
        model->setItem(row, 1, new QStandardItem(QString::number(row * 10)));
    }
    return model;
}

} // namespace

// The USB laser printer: the model from the device id, its firmware copied
// into the node, its converter run on each page (the converter is a
// recording stand-in here), and the outcome of every step.
class tst_PrinterServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void tableRows();
    void modelSelectsFirmwareAndConverter_data();
    void modelSelectsFirmwareAndConverter();
    void noPrinterNoFiles_data();
    void noPrinterNoFiles();
    void missingFirmware();
    void failingConverterEndsTheJob();
    void unwritablePageIsAJobError();
    void nothingToPrintForOtherKinds();
    void requestWhileRunningIsDropped();
    void pageFilesNamedAndRemoved();

private:
    // Owns the table behind m_recipe.model, which is a bare pointer: whoever replaces the table
    // must repoint the recipe before the next job.
    std::unique_ptr<QStandardItemModel> m_entries;
    RecipePrintRecord m_recipe;
};

void tst_PrinterServer::init()
{
    // Qt runs init() before each test function and each data row, so a test may empty or swap the
    // table without harm to the next one.
    m_entries = entries(3);
    m_recipe.recipeId = 1;
    m_recipe.dpi = 96;
    m_recipe.recipeName = QStringLiteral("Mix");
    m_recipe.dataRecordName = QStringLiteral("Batch");
    m_recipe.model = m_entries.get();
}

void tst_PrinterServer::cleanupTestCase()
{
    PrinterServer::releaseInstance();
}

void tst_PrinterServer::tableRows()
{
    QCOMPARE(SupportedPrinter::count(), 7);
    // The whole name must match, case included: the 1022 is row 0 although the name in row 3
    // begins the same way, and the lower-case form gives -1.
    QCOMPARE(SupportedPrinter::find(QStringLiteral("HP LaserJet 1022")), 0);
    QCOMPARE(SupportedPrinter::find(QStringLiteral("HP LaserJet 1022nw")), 3);
    QCOMPARE(SupportedPrinter::find(QStringLiteral("hp laserjet 1022")), -1);
    for (int row = 0; row < SupportedPrinter::count(); ++row) {
        QVERIFY(SupportedPrinter::row(row).converterCommand.endsWith(QLatin1Char(' ')));
        QVERIFY(SupportedPrinter::row(row).firmwareFile.startsWith(QStringLiteral("/fireware/")));
    }
}

void tst_PrinterServer::modelSelectsFirmwareAndConverter_data()
{
    QTest::addColumn<QByteArray>("deviceId");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("converter");

    const QList<int> printed { PRINTER_PRINTING, PRINTER_SUCCESS };
    const QList<int> unsupported { PRINTER_NONSUPPORT };
    QTest::newRow("1018") << QByteArray("MFG:Hewlett-Packard;MDL:HP LaserJet 1018;CMD:ACL;") << 4 << printed
                          << "sihp1018.dl" << "foo2zjs -z1 -r600x600";
    QTest::newRow("1022n") << QByteArray("MFG:Hewlett-Packard;MDL:HP LaserJet 1022n;CLS:PRINTER;") << 2 << printed
                           << "sihp1020.dl" << "foo2zjs -z1 -r600x600";
    QTest::newRow("1005") << QByteArray("MFG:Hewlett-Packard;MDL:HP LaserJet 1005;") << 5 << printed
                          << "sihp1005.dl" << "foo2zjs -z0 -r600x600";
    QTest::newRow("1000") << QByteArray("MFG:Hewlett-Packard;MDL:HP LaserJet 1000;") << 6 << printed
                          << "sihp1000.dl" << "foo2zjs -z0 -r600x600";
    // Row -1 marks an id that must be refused; firmware and converter stay empty because the test
    // returns before comparing them. The name is neither case-folded nor trimmed.
    QTest::newRow("case differs") << QByteArray("MFG:Hewlett-Packard;MDL:HP LaserJet 1022N;") << -1 << unsupported
                                  << QString() << QString();
    QTest::newRow("trailing blank") << QByteArray("MFG:Hewlett-Packard;MDL:HP LaserJet 1020 ;") << -1 << unsupported
                                    << QString() << QString();
}

void tst_PrinterServer::modelSelectsFirmwareAndConverter()
{
    QFETCH(QByteArray, deviceId);
    QFETCH(int, row);
    QFETCH(QList<int>, statuses);
    QFETCH(QString, firmware);
    QFETCH(QString, converter);
    PrinterBed bed(deviceId);
    QCOMPARE(bed.print(&m_recipe, PrinterServer::Recipe), statuses);
    if (row < 0) {
        QVERIFY(bed.nodeBytes().isEmpty());
        QVERIFY(bed.converter().calls().isEmpty());
        return;
    }
    QCOMPARE(PrinterServer::instance()->printerModelIndex(), row);
    // Firmware and converter output share one node, so the firmware is compared as a prefix and
    // not as the whole content.
    QVERIFY(bed.nodeBytes().startsWith(PrinterBed::firmware(firmware.toLatin1().constData())));
    const QList<RecordingCommandRunner::Call> calls = bed.converter().calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().outputFile, bed.node());
    // Program and options are joined again, for example to "foo2zjs -z1 -r600x600"; the page path
    // after them varies and is only counted below.
    const QStringList words = QStringList { calls.first().program } + calls.first().arguments.mid(0, 2);
    QCOMPARE(words.join(QLatin1Char(' ')), converter);
    QCOMPARE(calls.first().arguments.size(), 3);   // the options and the page, no shell words
}

void tst_PrinterServer::noPrinterNoFiles_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::newRow("no node") << "none";
    QTest::newRow("node is no device") << "folder";
    QTest::newRow("id without model") << "short id";
    QTest::newRow("model item without colon") << "no colon";
}

// No usable printer: "Printer is not connected!" and nothing written.
void tst_PrinterServer::noPrinterNoFiles()
{
    QFETCH(QString, setUp);
    PrinterBed bed;
    // The two id cases keep the bed's node and spoil only the id. The other two remove the node,
    // and "folder" then puts a directory in its place.
    if (setUp != QLatin1String("short id") && setUp != QLatin1String("no colon"))
        QVERIFY(QFile::remove(bed.node()));
    if (setUp == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(bed.node()));
    bed.setDeviceId(setUp == QLatin1String("short id") ? "MFG:Hewlett-Packard" : "MFG:Hewlett-Packard;MDL HP LaserJet 1020;");
    QCOMPARE(bed.print(&m_recipe, PrinterServer::Recipe), QList<int> { PRINTER_OFFLINE });
    QVERIFY(bed.converter().calls().isEmpty());
    // QDir::isEmpty() also holds for a folder that does not exist, so it does not matter whether
    // the job made it.
    QVERIFY(QDir(bed.root().filePath(QStringLiteral("/home/temp"))).isEmpty());
}

void tst_PrinterServer::missingFirmware()
{
    PrinterBed bed;
    QVERIFY(QFile::remove(bed.root().filePath(QStringLiteral("/fireware/sihp1020.dl"))));
    QCOMPARE(bed.print(&m_recipe, PrinterServer::Recipe), QList<int> { PRINTER_FIREWARE_ERR });
    QVERIFY(bed.nodeBytes().isEmpty());
    QVERIFY(bed.converter().calls().isEmpty());
}

// A converter failing on page 2 of 3: the job error, the print folder gone
// with what was in it, page 3 never drawn.
void tst_PrinterServer::failingConverterEndsTheJob()
{
    PrinterBed bed;
    // With q lines to a page, the first page takes q - 5 entries and the second q - 1, so 3 more
    // spill on to page 3. For q = 20 that is 15 + 19 + 3 = 37 entries.
    const int q = (PageCanvas::kHeight - 945) / PageCanvas(96).pitch();
    m_entries = entries((q - 5) + (q - 1) + 3);
    m_recipe.model = m_entries.get();
    bed.converter().failAtCall(2);
    // This subfolder is in the print folder before the job starts, so deleting just the job's own
    // page files would not let the folder go.
    QDir().mkpath(bed.root().filePath(QStringLiteral("/home/temp/left")));
    // The outer parentheses keep the comma inside the braces from splitting the arguments of the
    // QCOMPARE macro.
    QCOMPARE(bed.print(&m_recipe, PrinterServer::Recipe), (QList<int> { PRINTER_PRINTING, PRINTER_TASK_ERR }));
    QCOMPARE(bed.converter().calls().size(), 2);
    QVERIFY(!QFileInfo::exists(bed.root().filePath(QStringLiteral("/home/temp"))));
}

// A page that cannot be saved (the print folder is no folder): the job
// error, nothing converted.
void tst_PrinterServer::unwritablePageIsAJobError()
{
    PrinterBed bed;
    QVERIFY(bed.root().makeDir(QStringLiteral("/home")));
    PrinterBed::writeFile(bed.root().filePath(QStringLiteral("/home/temp")), "not a folder");
    QVERIFY(QFileInfo(bed.root().filePath(QStringLiteral("/home/temp"))).isFile());
    QCOMPARE(bed.print(&m_recipe, PrinterServer::Recipe), (QList<int> { PRINTER_PRINTING, PRINTER_TASK_ERR }));
    QVERIFY(bed.converter().calls().isEmpty());
}

// A kind without pages: the printer is made ready, and that is all.
void tst_PrinterServer::nothingToPrintForOtherKinds()
{
    PrinterBed bed;
    // One status only: with no page to convert, the job ends without PRINTER_SUCCESS, and a null
    // record is accepted for this kind.
    QCOMPARE(bed.print(nullptr, 4), QList<int> { PRINTER_PRINTING });
    QCOMPARE(PrinterServer::instance()->printKind(), 4);
    QVERIFY(bed.nodeBytes().startsWith(PrinterBed::firmware("sihp1020.dl")));
    QVERIFY(bed.converter().calls().isEmpty());
}

// What a view hands over while a job runs changes nothing of that job, and
// the job prints the copy it took, not the model as it is now.
void tst_PrinterServer::requestWhileRunningIsDropped()
{
    PrinterBed bed;
    // The hold has to be set before start(), or the job could be over before the table is emptied
    // and the second request made.
    bed.converter().hold();
    PrinterServer *server = PrinterServer::instance();
    QSignalSpy spy(server, &PrinterServer::printerStatusChanged);
    server->setPrintSource(&m_recipe, PrinterServer::Recipe);
    server->start();
    QTRY_VERIFY(spy.size() == 1);   // printing, held in the converter
    m_entries->setRowCount(0);
    server->setPrintSource(nullptr, 4);
    QCOMPARE(server->printKind(), int(PrinterServer::Recipe));
    bed.converter().release();
    QVERIFY(server->wait(10000));
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).value<PRINTER_STATUS>(), PRINTER_SUCCESS);
    // The live table is empty by now, so the rules for 3 entries, beside 3 others, can only come
    // from the copy.
    QCOMPARE(fullWidthRules(bed.converter().pages().first()).size(), 3 + 3);
}

void tst_PrinterServer::pageFilesNamedAndRemoved()
{
    PrinterBed bed;
    QCOMPARE(bed.print(&m_recipe, PrinterServer::Recipe), (QList<int> { PRINTER_PRINTING, PRINTER_SUCCESS }));
    const QString path = bed.converter().pagePaths().value(0);
    const QString folder = bed.root().filePath(QStringLiteral("/home/temp"));
    // The name holds the recipe id and three two-digit groups, as in recipe_1_12-34-56.pbm. The
    // folder is escaped because a path may contain characters that are special in a regular
    // expression.
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(folder)
                                + QStringLiteral("/recipe_1_\\d\\d-\\d\\d-\\d\\d\\.pbm$"))
                 .match(path)
                 .hasMatch(),
             qPrintable(path));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(bed.converter().pages().first().size(), QSize(4961, 7016));
}

QTEST_MAIN(tst_PrinterServer)
#include "tst_PrinterServer.moc"
