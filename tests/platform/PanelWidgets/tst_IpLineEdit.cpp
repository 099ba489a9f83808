/*
 * Checks an IPv4 entry field by typing into it key by key and by presetting it from code. A key
 * that would break the address is dropped while the rest of the typing goes on, and IPText() stays
 * empty until four parts are there. A preset is taken whole or not at all.
 */
#include "IpLineEdit.h"

#include <QApplication>
#include <QtTest>

class tst_IpLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void presetting_data();
    void presetting();
    void asksForNumberKeyboard();
};

void tst_IpLineEdit::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("address");

    QTest::newRow("whole") << "192.168.1.30" << "192.168.1.30" << "192.168.1.30";
    QTest::newRow("300 refused at its last digit") << "192.168.1.300" << "192.168.1.30" << "192.168.1.30";
    // "25" stands, then the 6 would make 256 and is dropped. One part is no address, so IPText()
    // is empty.
    QTest::newRow("256 refused") << "256" << "25" << "";
    QTest::newRow("half typed gives nothing") << "10.0.0." << "10.0.0." << "";
    QTest::newRow("three parts") << "10.0.0" << "10.0.0" << "";
    QTest::newRow("letters refused") << "1a.2" << "1.2" << "";
    QTest::newRow("fifth part refused") << "1.2.3.4.5" << "1.2.3.45" << "1.2.3.45";
    QTest::newRow("edges") << "0.0.0.255" << "0.0.0.255" << "0.0.0.255";
}

void tst_IpLineEdit::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, address);

    IpLineEdit edit;
    edit.show();
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.text(), shown);
    QCOMPARE(edit.IPText(), address);
}

void tst_IpLineEdit::presetting_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("taken");

    QTest::newRow("address") << "172.16.254.1" << true;
    // Zeros in front are kept as given: the text read back must equal the preset, not a shortened
    // form.
    QTest::newRow("leading zero") << "010.001.1.1" << true;
    QTest::newRow("300") << "192.168.1.300" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("trailing blank") << "1.2.3.4 " << false;
}

void tst_IpLineEdit::presetting()
{
    QFETCH(QString, ip);
    QFETCH(bool, taken);

    IpLineEdit edit;
    // A known address goes in first, so that a refused preset can be seen to leave it in place.
    QVERIFY(edit.setIPText(QStringLiteral("10.0.0.1")));
    QCOMPARE(edit.setIPText(ip), taken);
    QCOMPARE(edit.IPText(), taken ? ip : QStringLiteral("10.0.0.1"));
}

void tst_IpLineEdit::asksForNumberKeyboard()
{
    IpLineEdit edit;
    QVERIFY(edit.inputMethodHints() & Qt::ImhFormattedNumbersOnly);
}

QTEST_MAIN(tst_IpLineEdit)
#include "tst_IpLineEdit.moc"
