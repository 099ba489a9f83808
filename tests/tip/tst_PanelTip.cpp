// PanelTip: the notice chosen by the argument and the quiet flag, the pointer
// following a mouse plugged in and pulled out, and the program itself on a
// display of its own: its text in a grab, "Ok" clicked with xdotool ends it.
#include "MouseHandle.h"
#include "OwnXvfb.h"
#include "PanelRootDir.h"
#include "TipWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <cstdio>

namespace {

// An upper bound, not a delay: the waits that use it return as soon as their condition holds.
constexpr int WaitMs = 10000;
const QString kModelLine = QStringLiteral("Update error,Device type inconformity...");
const QString kVersionLine = QString::fromUtf8("The major version is not the same,please use the same major version to "
                                               "download project！");

// Counts the pixels of the area whose grey value is below 96. QRect's right() and bottom() are the
// last column and row inside it, hence the <=: a 10 by 10 area at 0,0 runs from 0 to 9. The area
// has to lie inside the image, since QImage::pixel() has no valid answer outside it.
int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 96;
    return n;
}

} // namespace

class tst_PanelTip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void notice_data();
    void notice();
    void mouseShowsThePointer();
    void programOnItsDisplay_data();
    void programOnItsDisplay();

private:
    void setQuiet(bool quiet);

    PanelRootDir m_root;
};

void tst_PanelTip::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(m_root.makeDir(QStringLiteral("/dev/input")));
    QVERIFY(m_root.makeDir(QStringLiteral("/home/velantra")));
}

// Runs before every data row. Without the removal, the file from a quiet row would still be there
// for the next row, which expects quiet mode to be off.
void tst_PanelTip::init()
{
    QFile::remove(m_root.filePath(QStringLiteral("/home/velantra/AutoTest.ini")));
}

// The folder must exist already, as QFile creates none; initTestCase() makes it. The text reaches
// the disk when ini is destroyed on return, so callers can read the mode straight afterwards. A
// failed QVERIFY here leaves this helper only, not the calling test.
void tst_PanelTip::setQuiet(bool quiet)
{
    QFile ini(m_root.filePath(QStringLiteral("/home/velantra/AutoTest.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(quiet ? "[Mode]\nIsQuiet=true\n" : "[Mode]\nIsQuiet=false\n");
}

void tst_PanelTip::notice_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("englishLine");
    QTest::addColumn<bool>("endsAtOnce");
    QTest::newRow("none") << QString() << false << kModelLine << false;
    QTest::newRow("-platform") << "-platform" << false << kModelLine << false;
    QTest::newRow("-platform, quiet") << "-platform" << true << kModelLine << false;
    QTest::newRow("-version") << "-version" << false << kVersionLine << false;
    QTest::newRow("-version, quiet") << "-version" << true << kVersionLine << true;
    // An argument the notice does not know gives an empty message, and the program does not end by
    // itself.
    QTest::newRow("another") << "-other" << false << QString() << false;
}

void tst_PanelTip::notice()
{
    QFETCH(QString, argument);
    QFETCH(bool, quiet);
    QFETCH(QString, englishLine);
    QFETCH(bool, endsAtOnce);
    if (quiet)
        setQuiet(true);
    QCOMPARE(TipWidget::isQuietMode(), quiet);
    TipWidget tip(argument);
    QCOMPARE(tip.endsAtOnce(), endsAtOnce);
    const QStringList lines = tip.message().split(QLatin1Char('\n'));
    // Splitting an empty message still gives one empty string, so the row without an English line
    // expects 1 and not 0.
    QCOMPARE(lines.size(), englishLine.isEmpty() ? 1 : 2);
    QCOMPARE(lines.last(), englishLine);
}

void tst_PanelTip::mouseShowsThePointer()
{
    const QString mouse = m_root.filePath(QStringLiteral("/dev/input/mouse1"));
    MouseHandle handle;
    QVERIFY(!handle.mousePresent());
    QVERIFY(QFile(mouse).open(QIODevice::WriteOnly));
    // The macro keeps the event loop running while it polls; the change of the folder could not be
    // delivered to the handle otherwise.
    QTRY_VERIFY_WITH_TIMEOUT(handle.mousePresent(), WaitMs);
    QVERIFY(handle.pointerShown());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(QFile::remove(mouse));
    QTRY_VERIFY_WITH_TIMEOUT(!handle.mousePresent(), WaitMs);
    QVERIFY(!handle.pointerShown());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // A notice of the folder with the mouse still gone changes nothing.
    handle.slot_fileChanged(m_root.filePath(QStringLiteral("/dev/input")));
    QVERIFY(!handle.pointerShown());
    QVERIFY(QFile(mouse).open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(handle.pointerShown(), WaitMs);
    // Override cursors stack in Qt. Had the repeated notice above hidden the pointer a second
    // time, one restore would leave a blank cursor on the stack and this would not be null.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(QFile::remove(mouse));
}

void tst_PanelTip::programOnItsDisplay_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("shown");
    QTest::newRow("-platform") << "-platform" << false << true;
    QTest::newRow("-version, quiet") << "-version" << true << false;
}

void tst_PanelTip::programOnItsDisplay()
{
    QFETCH(QString, argument);
    QFETCH(bool, quiet);
    QFETCH(bool, shown);
    if (quiet)
        setQuiet(true);
    QProcess tip;
    tip.setProcessChannelMode(QProcess::ForwardedChannels);
    tip.start(QStringLiteral(PANEL_TIP_PROGRAM), { argument });
    QVERIFY(tip.waitForStarted());
    if (!shown) {
        QVERIFY(tip.waitForFinished(WaitMs));
        QCOMPARE(tip.exitCode(), 0);
        return;
    }
    QProcess search;
    search.start(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--sync"),
                                              QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                                              QStringLiteral("PanelTip") });
    QVERIFY(search.waitForFinished(WaitMs));
    QTest::qWait(500);   // the first paint after the map
    // Taken before the twin below is shown, so the text found in the picture can only be the
    // program's.
    const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    grab.save(QDir::tempPath() + QStringLiteral("/panel_tip_platform.png"));
    // The same notice in this process, laid out on the same screen, tells
    // where "Ok" is.
    TipWidget twin(argument);
    twin.showOnScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&twin));
    const QPushButton *ok = twin.findChild<QPushButton *>();
    QVERIFY(ok);
    const QPoint okCentre = ok->mapToGlobal(ok->rect().center());
    // A label's geometry is relative to its parent. It serves as screen coordinates here because
    // the notice covers the screen from its top left corner.
    const QRect textArea = twin.findChild<QLabel *>()->geometry();
    // Hidden before the click, or the twin could take it in place of the program's window.
    twin.hide();
    QVERIFY2(darkPixels(grab, textArea) > 200, "no text where the notice should be");
    // The notice fills the screen: its background reaches the corners.
    QCOMPARE(grab.pixel(0, 0), grab.pixel(grab.width() - 1, grab.height() - 1));
    QVERIFY(qGray(grab.pixel(grab.width() - 1, grab.height() - 1)) > 200);
    // Still running just before the click, so the exit that follows is the answer to "Ok" and not
    // an earlier end.
    QVERIFY(tip.state() == QProcess::Running);
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               { QStringLiteral("mousemove"), QString::number(okCentre.x()),
                                 QString::number(okCentre.y()), QStringLiteral("click"), QStringLiteral("1") }),
             0);
    QVERIFY(tip.waitForFinished(WaitMs));
    QCOMPARE(tip.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tip.exitCode(), 0);
}

int main(int argc, char **argv)
{
    // Declared before the application so that it is destroyed after it: the X server has to
    // outlive its client.
    OwnXvfb display("800x480x24");
    if (!display.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // Read when QApplication is constructed, so it must be set first. The program started by the
    // test inherits it too.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tst_PanelTip test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PanelTip.moc"
