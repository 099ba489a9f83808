#include "BitIndicator.h"
#include "DemoWindowBed.h"
#include "MainWindow.h"
#include "ScreenScene.h"

#include <QFile>
#include <QGraphicsObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

QJsonObject readDemo()
{
    QFile file(QStringLiteral(PANEL_DEMO_JSON));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QJsonValue prop(const QJsonArray &props, const QString &key)
{
    for (const QJsonValue &p : props) {
        if (p.toArray().at(0).toString() == key)
            return p.toArray().at(1);
    }
    return QJsonValue();
}

// The rectangle a description gives an object: its "pos" and the size of its "geometry".
QRect declaredRect(const QJsonObject &object)
{
    const QJsonArray props = object.value("props").toArray();
    const QJsonArray pos = prop(props, "pos").toObject().value("point").toArray();
    const QJsonArray geometry = prop(props, "geometry").toObject().value("rect").toArray();
    if (pos.isEmpty())
        return QRect(geometry.at(0).toInt(), geometry.at(1).toInt(), geometry.at(2).toInt(), geometry.at(3).toInt());
    return QRect(pos.at(0).toInt(), pos.at(1).toInt(), geometry.at(2).toInt(), geometry.at(3).toInt());
}

} // namespace

// The demo's screens as an operator meets them, drawn offscreen from the
// project the builder makes of the demo's description.
class tst_DemoScreensLook : public QObject
{
    Q_OBJECT

private slots:
    void indexButtonsStandWhereDeclared_data();
    void indexButtonsStandWhereDeclared();
    void itemsShowTheirTexts_data();
    void itemsShowTheirTexts();
    void buttonsKeepATextInChinese_data();
    void buttonsKeepATextInChinese();
};

void tst_DemoScreensLook::indexButtonsStandWhereDeclared_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("start screen") << 1;
    QTest::newRow("More") << 9;
    QTest::newRow("More 2") << 10;
}

// Every button of an index screen's right-hand column (and of its grid)
// lies where its description puts it, whatever its text.
void tst_DemoScreensLook::indexButtonsStandWhereDeclared()
{
    QFETCH(int, screen);
    DemoWindowBed bed;
    QVERIFY(bed.open(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.ActivateScreen(QString::number(screen));
    QTRY_COMPARE(window.currentScreenId(), screen);
    for (const QJsonValue &s : readDemo().value("screens").toArray()) {
        if (s.toObject().value("id").toInt() != screen)
            continue;
        for (const QJsonValue &o : s.toObject().value("objects").toArray()) {
            const int classId = o.toObject().value("classId").toInt();
            if (classId != 20 && classId != 50)   // buttons and bit buttons
                continue;
            const int id = o.toObject().value("id").toInt();
            QGraphicsItem *item = window.itemById(id);
            QVERIFY2(item, qPrintable(QString::number(id)));
            QCOMPARE(item->sceneBoundingRect().toRect(), declaredRect(o.toObject()));
        }
    }
}

void tst_DemoScreensLook::itemsShowTheirTexts_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");
    QTest::newRow("gauge caption") << 2 << 2010 << QByteArray("label") << QStringLiteral("Level");
    QTest::newRow("gauge unit") << 2 << 2011 << QByteArray("unitLabel") << QStringLiteral("%");
    QTest::newRow("Keyboard title") << 7 << 7010 << QByteArray("text") << QStringLiteral("Keyboard");
    QTest::newRow("Panel title") << 70 << 7001 << QByteArray("text") << QStringLiteral("Panel settings");
}

// Each item shows the text its screen gives it in the shown language, not its
// key and not another screen's text.
void tst_DemoScreensLook::itemsShowTheirTexts()
{
    QFETCH(int, screen);
    QFETCH(int, id);
    QFETCH(QByteArray, property);
    DemoWindowBed bed;
    QVERIFY(bed.open(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.ActivateScreen(QString::number(screen));
    QTRY_COMPARE(window.currentScreenId(), screen);
    QGraphicsItem *item = window.itemById(id);
    QVERIFY(item && item->toGraphicsObject());
    QTEST(item->toGraphicsObject()->property(property.constData()).toString(), "text");
}

void tst_DemoScreensLook::buttonsKeepATextInChinese_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("leftOut");   // a button the Chinese texts leave out
    QTest::addColumn<QString>("text");  // its English text
    QTest::newRow("More") << 9 << 9014 << QStringLiteral("Trends");
    QTest::newRow("Recipes") << 30 << 30023 << QStringLiteral("Read into B");
    QTest::newRow("Trends") << 42 << 4232 << QStringLiteral("Ruler");
}

// In Chinese every button of the screen shows a text: one the Chinese texts
// leave out shows the project's first language, never a blank face.
void tst_DemoScreensLook::buttonsKeepATextInChinese()
{
    QFETCH(int, screen);
    QFETCH(int, leftOut);
    QFETCH(QString, text);
    DemoWindowBed bed;
    QVERIFY(bed.open(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.ActivateScreen(QStringLiteral("9"));
    QTRY_COMPARE(window.currentScreenId(), 9);
    window.SetLanguage(QStringLiteral("2"));
    const auto shown = [&window](int id) {
        const auto *button = dynamic_cast<const BitIndicator *>(window.itemById(id));
        return button ? button->currentState().text : QStringLiteral("<no button %1>").arg(id);
    };
    QTRY_COMPARE(shown(9021), QStringLiteral("面板"));   // the switch took
    window.ActivateScreen(QString::number(screen));
    QTRY_COMPARE(window.currentScreenId(), screen);
    int buttons = 0;
    for (const QJsonValue &s : readDemo().value("screens").toArray()) {
        if (s.toObject().value("id").toInt() != screen)
            continue;
        for (const QJsonValue &o : s.toObject().value("objects").toArray()) {
            if (o.toObject().value("classId").toInt() != 50)
                continue;
            const int id = o.toObject().value("id").toInt();
            QVERIFY2(!shown(id).trimmed().isEmpty(), qPrintable(QStringLiteral("button %1 is blank").arg(id)));
            ++buttons;
        }
    }
    QVERIFY(buttons >= 3);
    QCOMPARE(shown(leftOut), text);
}

QTEST_MAIN(tst_DemoScreensLook)
#include "tst_DemoScreensLook.moc"
