/*
 * Types into a text editor and an address editor through the on-screen keyboard, with the editors
 * in a dialog embedded in a graphics view. initTestCase() builds one screen and one dialog that
 * the tests share; a test taps an editor through the view, waits for the keyboard's panel and then
 * presses its keys. What arrived is read back from the editor and the panel, and cleanup() closes
 * the panel for the next test. main() has to choose the input method before the application object
 * exists.
 */
#include "ControlButton.h"
#include "HMIStyle.h"
#include "InputContext.h"
#include "InputLine.h"
#include "IpLineEdit.h"
#include "KeyButton.h"
#include "MainWidget.h"
#include "NumberInputPanel.h"
#include "PanelAutostartMetaDate.h"
#include "PanelRootDir.h"
#include "PanelScreen.h"
#include "QSSDialog.h"
#include "QSSLineEdit.h"
#include "SoftKeypadSetup.h"
#include "StringInputPanel.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The keyboard in the supervisor's own dialogs, proxied into its screen:
// taps on the screen's view open it inside the view, above every item.
class tst_SupervisorKeypad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void textEntryInTheView();
    void addressEntryRefusesBadParts();
    void turnsWithTheScreen();

private:
    void tapOn(QWidget *editor);
    // Goes straight to the key widget, past the view. The events are delivered before the calls
    // return, so results can be checked without waiting.
    static void click(QWidget *key)
    {
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    }
    InputContext *keyboard() const { return InputContext::instance(); }

    PanelRootDir m_root;
    std::unique_ptr<PanelScreen> m_screen;
    // Declared after the screen and so destroyed before it.
    std::unique_ptr<MainWidget> m_main;
    // The dialog belongs to the main widget and the editors to the dialog; these are plain
    // pointers into that tree.
    QSSDialog *m_dialog = nullptr;
    QSSLineEdit *m_text = nullptr;
    IpLineEdit *m_address = nullptr;
    QGraphicsProxyWidget *m_proxy = nullptr;
};

void tst_SupervisorKeypad::initTestCase()
{
    // The tests use keyboard() without a null check. A failure here makes Qt Test skip them.
    QVERIFY2(keyboard(), "the softkeypad plug-in was not loaded through QT_IM_MODULE");
    m_screen.reset(new PanelScreen(QSize(800, 480)));
    PanelAutostartMetaDate::setPanelScreen(m_screen.get());
    m_main.reset(new MainWidget);
    m_screen->embed(m_main.get());
    m_main->show();
    // Without this flag Qt would embed the dialog by itself, since its parent is already in a
    // scene; the explicit embed() below is to supply the proxy.
    m_dialog = new QSSDialog(m_main.get(), Qt::BypassGraphicsProxyWidget);
    m_text = new QSSLineEdit(m_dialog);
    m_address = new IpLineEdit(m_dialog);
    m_dialog->contentLayout()->addWidget(m_text);
    m_dialog->contentLayout()->addWidget(m_address);
    m_dialog->resize(300, 150);
    m_proxy = m_screen->embed(m_dialog);
    QVERIFY(m_proxy);
    m_proxy->setPos(50, 20);
    m_dialog->show();
    m_screen->show();
    m_screen->activateWindow();
    // A widget gets the keyboard focus only in an active window, and the keyboard needs a focused
    // editor.
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

void tst_SupervisorKeypad::cleanup()
{
    keyboard()->hideInputPanel();
    // Lets the event loop run once, so that work posted by the hiding is done before the next
    // test.
    QTest::qWait(1);
}

// Goes from editor to dialog, to scene, to view, and clicks the viewport there. Because the view
// does the last mapping, the same tap works on a turned screen.
void tst_SupervisorKeypad::tapOn(QWidget *editor)
{
    const QPointF inScene = m_proxy->mapToScene(editor->mapTo(m_dialog, editor->rect().center()));
    const QPoint inView = m_screen->mapFromScene(inScene);
    QTest::mouseClick(m_screen->viewport(), Qt::LeftButton, Qt::NoModifier, inView);
}

void tst_SupervisorKeypad::textEntryInTheView()
{
    m_text->setText(QStringLiteral("old"));
    tapOn(m_text);
    StringInputPanel *panel = keyboard()->stringPanel();
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(panel->graphicsProxyWidget());
    QCOMPARE(panel->graphicsProxyWidget()->scene(), m_screen->scene());
    QVERIFY(panel->graphicsProxyWidget()->zValue() > PanelScreen::kSupervisorLayer);
    // The tap selects the old text, so the first key replaces it: the result is "qw1" and not
    // "oldqw1".
    QCOMPARE(m_text->selectedText(), QStringLiteral("old"));
    click(panel->letterKey(0));
    click(panel->letterKey(1));
    click(panel->digitKey(0));
    QCOMPARE(m_text->text(), QStringLiteral("qw1"));
    QCOMPARE(panel->inputLine()->text(), QStringLiteral("qw1"));
    click(panel->enterKey());
    QVERIFY(!panel->isVisible());
    // Its proxy leaves the scene, kept for the next opening.
    QTRY_VERIFY(!panel->graphicsProxyWidget() || !panel->graphicsProxyWidget()->scene());
}

// A part past 255 is refused at its key in words beside the line, and the
// keys the address takes go on at once: Enter takes the address as shown.
void tst_SupervisorKeypad::addressEntryRefusesBadParts()
{
    m_address->setText(QStringLiteral("10.0.0.1"));
    tapOn(m_address);
    NumberInputPanel *panel = keyboard()->numberPanel();
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(keyboard()->currentPanel(), panel);
    QVERIFY(!panel->offers('-'));
    // The last 0 would make the part 300, past 255, so it is refused and the address stays at
    // 192.168.1.30.
    for (const QChar c : QStringLiteral("192.168.1.300"))
        click(panel->key(c.unicode()));
    QCOMPARE(m_address->text(), QStringLiteral("192.168.1.30"));
    QVERIFY(panel->showsRefusal());
    // In the supervisor's language: Chinese on a panel as it comes.
    const QString refused = QCoreApplication::translate("InputContext", "Not accepted: %1").arg(QLatin1Char('0'));
    // Makes sure a translation was found; otherwise the next check could compare the English text
    // with itself.
    QVERIFY2(!refused.startsWith(QLatin1String("Not accepted")), qPrintable(refused));
    QVERIFY2(panel->refusalLabel()->text().startsWith(refused), qPrintable(panel->refusalLabel()->text()));
    // Key 8 deletes the last character and clears the refusal: .30 becomes .3, and the 1 that
    // follows makes it .31. Key 13 is Enter.
    click(panel->key(8));
    QVERIFY(!panel->showsRefusal());
    click(panel->key('1'));
    QCOMPARE(m_address->text(), QStringLiteral("192.168.1.31"));
    click(panel->key(13));
    QVERIFY(!panel->isVisible());
    QCOMPARE(m_address->IPText(), QStringLiteral("192.168.1.31"));
}

void tst_SupervisorKeypad::turnsWithTheScreen()
{
    m_screen->setRotation(1);
    tapOn(m_text);
    StringInputPanel *panel = keyboard()->stringPanel();
    QTRY_VERIFY(panel->isVisible());
    // The panel stays wider than high in its own coordinates, so a box higher than wide in the
    // picture can only come from the turn.
    QVERIFY(panel->width() > panel->height());
    const QImage shot = m_screen->grab().toImage();
    // The panel's background colour spans more rows than columns: turned.
    QRect box;
    // Grows the box around each pixel of exactly that colour. With no match it stays invalid,
    // which is reported apart from a wrong shape.
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == QColor(0xa8, 0xb0, 0xbc))
                box |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(box.isValid(), "no panel in the screen's picture");
    QVERIFY2(box.height() > box.width(), qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    // The screen is shared by the tests, so it is put upright again.
    m_screen->setRotation(0);
}

int main(int argc, char *argv[])
{
    // Qt picks the input method plug-in while the application object is built, so both settings
    // come first.
    qputenv("QT_IM_MODULE", "softkeypad");
    SoftKeypad::prepareEnvironment(qEnvironmentVariable("PANEL_TEST_BIN"));
    QApplication app(argc, argv);
    app.setStyle(new HMIStyle(false));
    int code = 0;
    {
        // The inner block destroys the screen and its widgets while the application still lives,
        // and before the keyboard is told to quit.
        tst_SupervisorKeypad test;
        code = QTest::qExec(&test, argc, argv);
    }
    if (InputContext *keyboard = InputContext::instance())
        keyboard->quit();
    return code;
}

#include "tst_SupervisorKeypad.moc"
