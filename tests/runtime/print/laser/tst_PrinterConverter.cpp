/*
 * Prints a two-page recipe through the server with the real foo2zjs and checks, pixel by pixel,
 * that the bytes on the node decode to the pages that went in. A wrapper script put first on PATH
 * copies each page file before it runs the converter. The test then cuts the node's bytes into the
 * firmware and one stream a page, feeds each stream to zjsdecode and compares the result with the
 * kept copy. PATH is put back at the end.
 */
#include "PageCanvas.h"
#include "PrinterBed.h"
#include "RecipePrintRecord.h"
#include "RequirePeer.h"

#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The real converter (foo2zjs) between the server and the node: the stream
// the node received, decoded by zjsdecode, is the pages the server sent,
// which a wrapper named foo2zjs ahead on PATH keeps before it runs the real one.
class tst_PrinterConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nodeStreamDecodesToTheSentPages();

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

void tst_PrinterConverter::initTestCase()
{
    PANEL_REQUIRE_PROGRAM("foo2zjs", "printer-driver-foo2zjs");
    PANEL_REQUIRE_PROGRAM("zjsdecode", "printer-driver-foo2zjs");
    QVERIFY(m_dir.isValid());
    QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("kept")));
    // The script's empty loop leaves the last argument, the page file, in $page. The number of
    // files already kept names the copy, so the pages become page0.pbm and page1.pbm. The real
    // foo2zjs is looked up before PATH changes; looked up later, the wrapper would find and run
    // itself without end.
    const QString wrapper = m_dir.filePath(QStringLiteral("bin/foo2zjs"));
    PrinterBed::writeFile(wrapper, QStringLiteral("#!/bin/sh\n"
                                                  "for page; do :; done\n"
                                                  "n=$(ls '%1' | wc -l)\n"
                                                  "cp \"$page\" '%1'/page$n.pbm\n"
                                                  "exec '%2' \"$@\"\n")
                                       .arg(m_dir.filePath(QStringLiteral("kept")),
                                            QStandardPaths::findExecutable(QStringLiteral("foo2zjs")))
                                       .toUtf8());
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))) + ':' + m_path);
}

void tst_PrinterConverter::cleanupTestCase()
{
    // When initTestCase stopped before it saved PATH, m_path is empty and PATH is left alone
    // rather than blanked.
    if (!m_path.isEmpty())
        qputenv("PATH", m_path);
    PrinterServer::releaseInstance();
}

void tst_PrinterConverter::nodeStreamDecodesToTheSentPages()
{
    PrinterBed bed;
    // Takes out the PageKeeper the bed has just installed, so the server's calls no longer end
    // there.
    CommandRunner::setInstance(nullptr);
    // The first page of a recipe holds q - 5 rows, so q rows put the last five on a second page.
    const int q = (PageCanvas::kHeight - 945) / PageCanvas(96).pitch();
    QStandardItemModel model(q, 2);
    for (int row = 0; row < q; ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("Element %1").arg(row)));
        model.setItem(row, 1, new QStandardItem(QString::number(row * 7)));
    }
    RecipePrintRecord record { 3, 96, QStringLiteral("Mix"), QStringLiteral("Batch"), &model };
    QCOMPARE(bed.print(&record, PrinterServer::Recipe), (QList<int> { PRINTER_PRINTING, PRINTER_SUCCESS }));

    const QByteArray firmware = PrinterBed::firmware("sihp1020.dl");
    const QByteArray node = bed.nodeBytes();
    QVERIFY(node.startsWith(firmware));
    // One converter job a page, each opening with the printer-language escape.
    const QByteArray jobStart("\x1b%-12345X@PJL");
    const QByteArray stream = node.mid(firmware.size());
    QList<QByteArray> jobs;
    for (int at = stream.indexOf(jobStart); at >= 0;) {
        // Searching from at + 1 steps past the escape just found. With no further one, the piece
        // runs to the end of the stream and next, being -1, ends the loop.
        const int next = stream.indexOf(jobStart, at + 1);
        // a job also closes with the escape: a job is from one opening to the next "@PJL JOB"
        jobs << stream.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    QList<QByteArray> pages;
    for (const QByteArray &job : qAsConst(jobs)) {
        // A piece that doesn't open a job belongs to the page before it, so the first piece must
        // be an opening: last() needs a list that isn't empty.
        if (!job.startsWith(jobStart + " JOB"))
            pages.last() += job;
        else
            pages << job;
    }
    QCOMPARE(pages.size(), 2);
    for (int page = 0; page < 2; ++page) {
        const QString prefix = m_dir.filePath(QStringLiteral("decoded%1").arg(page));
        QProcess decoder;
        decoder.setStandardOutputFile(QProcess::nullDevice());
        decoder.start(QStringLiteral("zjsdecode"), { QStringLiteral("-d"), prefix });
        QVERIFY(decoder.waitForStarted());
        decoder.write(pages.at(page));
        // Ends the decoder's input; without it zjsdecode would wait for more until the time limit.
        decoder.closeWriteChannel();
        QVERIFY(decoder.waitForFinished(60000));
        const QImage sent(m_dir.filePath(QStringLiteral("kept/page%1.pbm").arg(page)));
        // Each page has a decoder run and a prefix of its own, hence the same ending for both.
        const QImage decoded(prefix + QStringLiteral("-01-4.pbm"));
        QCOMPARE(sent.size(), QSize(4961, 7016));
        QVERIFY2(!decoded.isNull(), qPrintable(QStringLiteral("page %1 not decoded").arg(page + 1)));
        // The decoded rows may be wider than the sent ones; columns from 4961 on aren't compared.
        QVERIFY(decoded.width() >= 4961);
        QCOMPARE(decoded.height(), 7016);
        // PageInk finds out for each image which bit is black, so the two files may differ in
        // that. It doesn't check coordinates, so the sizes are verified first.
        const PageInk want(sent);
        const PageInk got(decoded);
        int differing = 0;
        for (int y = 0; y < 7016; ++y) {
            for (int x = 0; x < 4961; ++x)
                differing += want.black(x, y) != got.black(x, y);
        }
        QCOMPARE(differing, 0);
    }
}

QTEST_MAIN(tst_PrinterConverter)
#include "tst_PrinterConverter.moc"
