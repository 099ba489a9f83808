/*
 * These tests fix the contract of the object registry and of objects with named properties. A
 * registry maps a key to an object it does not own, unless unregistering is told to delete it, and
 * it accepts a key once. One registry at a time is the process-wide manager; setting null or
 * destroying the installed one brings the default back. Since that manager is shared by the tests,
 * those that install another one also see it removed before they end.
 */
#include "AbstractObject.h"
#include "RecordingRegistry.h"
#include "UDObject.h"
#include "UnifiedDevices.h"

#include <QtTest>

namespace {

// Composes the key from a fixed prefix and the driver name, so Factory("MODBUS") is found as
// "CommunicationDeviceFactory.MODBUS".
class Factory : public UD::AbstractObject
{
public:
    explicit Factory(const QByteArray &driver)
        : UD::AbstractObject(driver, "CommunicationDeviceFactory." + driver)
    {
    }
};

// Counts its destruction so a test can tell whether the registry deleted it.
class CountedObject : public UD::AbstractObject
{
public:
    // The counter belongs to the test and must outlive the object, whose destructor writes to it.
    CountedObject(const QByteArray &key, int *deaths) : UD::AbstractObject(key, key), m_deaths(deaths) {}
    ~CountedObject() override { ++*m_deaths; }

private:
    int *m_deaths;
};

} // namespace

class tst_UDRegistry : public QObject
{
    Q_OBJECT

private slots:
    void duplicateKeyIsRefused();
    void keyEndsAtFirstZeroByte();
    void unregisterOnlyTheRegisteredObject();
    void unregisterDeletesWhenAsked();
    void setUdNullRestoresDefault();
    void destroyedManagerIsUninstalled();
    void logFormatsFileFunctionLine();
    void translateKeepsText();
    void propertiesMustBeDeclared();
    void nullPointersAreRefused();
};

void tst_UDRegistry::duplicateKeyIsRefused()
{
    UD::UnifiedDevices registry;
    Factory first("MODBUS");
    Factory second("MODBUS");
    QVERIFY(registry.registerObject(&first));
    QVERIFY(!registry.registerObject(&second));
    // The refused object must not displace the first one, and it stays the caller's to destroy;
    // here both live on the stack.
    QCOMPARE(registry.findObject("CommunicationDeviceFactory.MODBUS"), &first);
    QCOMPARE(registry.findObject("CommunicationDeviceFactory.Other"), nullptr);
}

void tst_UDRegistry::keyEndsAtFirstZeroByte()
{
    UD::UnifiedDevices registry;
    // The explicit length keeps the zero byte and the text behind it: 5 + 1 + 7 = 13 bytes.
    // Without it the array would end at the zero and the test would prove nothing.
    UD::AbstractObject padded("X", QByteArray("Key.A\0garbage", 13));
    QVERIFY(registry.registerObject(&padded));
    QCOMPARE(registry.findObject("Key.A"), &padded);
}

void tst_UDRegistry::unregisterOnlyTheRegisteredObject()
{
    UD::UnifiedDevices registry;
    int deaths = 0;
    CountedObject registered("Key", &deaths);
    auto *impostor = new CountedObject("Key", &deaths);
    QVERIFY(registry.registerObject(&registered));
    // The key matches but the pointer does not. Even with deletion asked for, neither the
    // registered object nor the stranger may be deleted.
    registry.unregisterObject(impostor, true);
    QCOMPARE(deaths, 0);
    QCOMPARE(registry.findObject("Key"), &registered);
    delete impostor;
}

void tst_UDRegistry::unregisterDeletesWhenAsked()
{
    UD::UnifiedDevices registry;
    int deaths = 0;
    auto *kept = new CountedObject("Kept", &deaths);
    auto *dropped = new CountedObject("Dropped", &deaths);
    QVERIFY(registry.registerObject(kept));
    QVERIFY(registry.registerObject(dropped));
    registry.unregisterObject(kept, false);
    registry.unregisterObject(dropped, true);
    // One death is the dropped object's; the kept one has left the registry too, but the test
    // still owns it and deletes it below.
    QCOMPARE(deaths, 1);
    QCOMPARE(registry.findObject("Kept"), nullptr);
    QCOMPARE(registry.findObject("Dropped"), nullptr);
    delete kept;
}

void tst_UDRegistry::setUdNullRestoresDefault()
{
    UD::UnifiedDevices *defaultManager = UD::UnifiedDevices::ud();
    QVERIFY(defaultManager);
    RecordingRegistry mine;
    UD::UnifiedDevices::setUd(&mine);
    QCOMPARE(UD::UnifiedDevices::ud(), &mine);
    // Has to happen before the local registry goes out of scope, so this test checks the explicit
    // way back and not the one through the destructor.
    UD::UnifiedDevices::setUd(nullptr);
    QCOMPARE(UD::UnifiedDevices::ud(), defaultManager);
}

void tst_UDRegistry::destroyedManagerIsUninstalled()
{
    UD::UnifiedDevices *defaultManager = UD::UnifiedDevices::ud();
    {
        // The inner block destroys the registry while it is still installed; a pointer left behind
        // would dangle for every later user of ud().
        RecordingRegistry temporary;
        UD::UnifiedDevices::setUd(&temporary);
    }
    QCOMPARE(UD::UnifiedDevices::ud(), defaultManager);
}

void tst_UDRegistry::logFormatsFileFunctionLine()
{
    RecordingRegistry registry;
    // The file is passed before the function, but the finished line names the function first.
    registry.log(UD::LogWarning, QStringLiteral("port closed"), QStringLiteral("CommDriver.cpp"),
                 QStringLiteral("run"), 12);
    QCOMPARE(registry.lines, QStringList{QStringLiteral("run() at CommDriver.cpp:12 port closed")});
    QCOMPARE(registry.types.value(0), UD::LogWarning);
}

void tst_UDRegistry::translateKeepsText()
{
    UD::UnifiedDevices registry;
    // The plain registry has no translations of its own and hands the text back, non-ASCII
    // characters included.
    QCOMPARE(registry.translate(QStringLiteral("连接")), QStringLiteral("连接"));
    QCOMPARE(UD::UnifiedDevices::pluginSuffix(), QStringLiteral("so"));
}

void tst_UDRegistry::propertiesMustBeDeclared()
{
    UD::UDObject object;
    // A value that no property here has, so a refused read that still wrote to the output would be
    // noticed.
    QVariant out(42);
    QVERIFY(!object.setProperty("timeout", 100));
    QVERIFY(!object.getProperty("timeout", out));
    QCOMPARE(out, QVariant(42)); // untouched on refusal

    QVERIFY(object.addProperty("timeout", 100));
    // The second declaration does not overwrite either: the read below still gives 100.
    QVERIFY(!object.addProperty("timeout", 5)); // declared once
    QVERIFY(object.getProperty("timeout", out));
    QCOMPARE(out, QVariant(100));
    // A text is accepted for a property declared with a number. The check goes through toInt(), so
    // it holds whether the value is kept as text or converted.
    QVERIFY(object.setProperty("timeout", QStringLiteral("250")));
    QVERIFY(object.getProperty("timeout", out));
    QCOMPARE(out.toInt(), 250);
    QVERIFY(!object.getProperty("Timeout", out)); // names are case-sensitive
}

void tst_UDRegistry::nullPointersAreRefused()
{
    UD::UnifiedDevices registry;
    QVERIFY(!registry.registerObject(nullptr));
    // There is no result to compare; the call passes by returning without using the pointer.
    registry.unregisterObject(nullptr, true);
    QCOMPARE(registry.findObject(nullptr), nullptr);
    UD::UDObject object;
    QVariant out;
    QVERIFY(!object.addProperty(nullptr, 1));
    QVERIFY(!object.setProperty(nullptr, 1));
    QVERIFY(!object.getProperty(nullptr, out));
}

QTEST_GUILESS_MAIN(tst_UDRegistry)
#include "tst_UDRegistry.moc"
