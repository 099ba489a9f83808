/*
 * Runs a table of typed texts through the entry validators and checks the shared locale name. Each
 * row names a validator, a text and the expected QValidator state; the test picks the validator by
 * that name, calls validate() with the cursor at the end of the text and compares the states as
 * int. The validators and the locale name are reached through static calls, so the tests share
 * them, and release() runs once after the last test.
 */
#include "EntryValidators.h"
#include "IpLineEdit.h"

#include <QApplication>
#include <QValidator>
#include <QtTest>

// The fixed entry patterns of the fields and the address editor, one table.
class tst_EntryValidators : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { EntryValidators::release(); }
    void patterns_data();
    void patterns();
    void localeName();
};

void tst_EntryValidators::patterns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Held as int because the "state" column is int: Qt Test wants the type of a streamed value to
    // match the type of its column.
    const int ok = QValidator::Acceptable;
    const int bad = QValidator::Invalid;
    const int partial = QValidator::Intermediate;
    QTest::newRow("hex ff") << "hex" << "ff" << ok;
    QTest::newRow("hex 0A1b") << "hex" << "0A1b" << ok;
    QTest::newRow("hex 0x1F") << "hex" << "0x1F" << bad;
    QTest::newRow("hex 33 digits") << "hex" << QString(33, QLatin1Char('f')) << bad;
    QTest::newRow("binary 2") << "binary" << "102" << bad;
    QTest::newRow("unsigned -1") << "unsigned" << "-1" << bad;
    QTest::newRow("signed -12") << "signed" << "-12" << ok;
    QTest::newRow("signed +7") << "signed" << "+7" << ok;
    // Intermediate means that more typing can still make the text valid, so a field must let it
    // stand; Invalid would block the user at the sign.
    QTest::newRow("signed lone plus") << "signed" << "+" << partial;
    QTest::newRow("date 2023-2-28") << "date" << "2023-2-28" << ok;
    QTest::newRow("date 1999-12-31") << "date" << "1999-12-31" << ok;
    QTest::newRow("date leap 2024-02-29") << "date" << "2024-02-29" << ok;
    // 2000 divides by 400 and is a leap year; 1900 below divides by 100 but not by 400, so its 29
    // February is refused.
    QTest::newRow("date 2000-02-29") << "date" << "2000-02-29" << ok;
    QTest::newRow("date 2023-02-29") << "date" << "2023-02-29" << bad;
    QTest::newRow("date 1900-02-29") << "date" << "1900-02-29" << bad;
    QTest::newRow("date 2023-04-31") << "date" << "2023-04-31" << bad;
    QTest::newRow("date 1599-01-01") << "date" << "1599-01-01" << bad;
    QTest::newRow("date half typed") << "date" << "2023-0" << partial;
    QTest::newRow("date-time 2023-06-30 23:59:59") << "datetime" << "2023-06-30 23:59:59" << ok;
    QTest::newRow("date-time 24:00:00") << "datetime" << "2023-06-30 24:00:00" << bad;
    QTest::newRow("date-time without blank") << "datetime" << "2023-06-3023:59:59" << bad;
    QTest::newRow("time 7:5:9") << "time" << "7:5:9" << ok;
    QTest::newRow("time 19:59:59") << "time" << "19:59:59" << ok;
    QTest::newRow("time 24:00:00") << "time" << "24:00:00" << bad;
    QTest::newRow("ip whole") << "ip" << "192.168.1.30" << ok;
    QTest::newRow("ip 300") << "ip" << "192.168.1.300" << bad;
    QTest::newRow("ip half typed") << "ip" << "10.0." << partial;
    QTest::newRow("ip 256 first") << "ip" << "256.1.1.1" << bad;
    QTest::newRow("ip five parts") << "ip" << "1.2.3.4.5" << bad;
}

void tst_EntryValidators::patterns()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, state);
    // Declared ahead of the pointer, because the address validator is taken from this editor,
    // which has to live until validate() has run.
    IpLineEdit address;
    const QValidator *validator = kind == QLatin1String("hex")        ? EntryValidators::hexadecimal()
                                  : kind == QLatin1String("binary")   ? EntryValidators::binary()
                                  : kind == QLatin1String("unsigned") ? EntryValidators::unsignedDecimal()
                                  : kind == QLatin1String("signed")   ? EntryValidators::signedDecimal()
                                  : kind == QLatin1String("date")     ? EntryValidators::date()
                                  : kind == QLatin1String("datetime") ? EntryValidators::dateTime()
                                  : kind == QLatin1String("time")     ? EntryValidators::time()
                                                                      : address.validator();
    QVERIFY(validator);
    // validate() takes the text and the position by non-const reference, so both have to be
    // variables.
    int position = text.length();
    QCOMPARE(int(validator->validate(text, position)), state);
    if (kind == QLatin1String("ip"))
        QCOMPARE(IpLineEdit::isAddress(text), state == QValidator::Acceptable);
}

void tst_EntryValidators::localeName()
{
    QCOMPARE(EntryValidators::localeName(), QStringLiteral("en_US"));
    EntryValidators::setLocaleName(QStringLiteral("zh_CN"));
    QCOMPARE(EntryValidators::localeName(), QStringLiteral("zh_CN"));
    // Puts back the name the first check expects, since the setting outlives this function.
    EntryValidators::setLocaleName(QStringLiteral("en_US"));
}

QTEST_MAIN(tst_EntryValidators)
#include "tst_EntryValidators.moc"
