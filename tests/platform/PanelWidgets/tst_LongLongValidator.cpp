/*
 * Feeds QLongLongValidator a range and a text and compares the state it returns. Text that is in
 * range is Acceptable, text that more typing could still bring into range is Intermediate, and the
 * rest is Invalid. The rows concentrate on the limits of the range and of the 64-bit type.
 */
#include "QLongLongValidator.h"

#include <QtTest>

#include <limits>

class tst_LongLongValidator : public QObject
{
    Q_OBJECT

private slots:
    void validate_data();
    void validate();
};

void tst_LongLongValidator::validate_data()
{
    QTest::addColumn<qlonglong>("bottom");
    QTest::addColumn<qlonglong>("top");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Together these span signed and unsigned 32-bit values, a range that only a 64-bit type can
    // hold.
    const qlonglong i32 = -2147483648LL;
    const qlonglong u32 = 4294967295LL;
    const int ok = QValidator::Acceptable, mid = QValidator::Intermediate, bad = QValidator::Invalid;
    QTest::newRow("empty") << i32 << u32 << "" << mid;
    QTest::newRow("sign only") << i32 << u32 << "-" << mid;
    QTest::newRow("unsigned top") << i32 << u32 << "4294967295" << ok;
    QTest::newRow("past top") << i32 << u32 << "4294967296" << bad;
    QTest::newRow("signed bottom") << i32 << u32 << "-2147483648" << ok;
    QTest::newRow("past bottom") << i32 << u32 << "-2147483649" << bad;
    QTest::newRow("beyond 32 bits") << qlonglong(0) << std::numeric_limits<qlonglong>::max()
                                    << "9223372036854775807" << ok;
    // One above the largest qlonglong: the conversion itself overflows, and that has to count as
    // Invalid.
    QTest::newRow("beyond 64 bits") << qlonglong(0) << std::numeric_limits<qlonglong>::max()
                                    << "9223372036854775808" << bad;
    QTest::newRow("minus on unsigned") << qlonglong(0) << qlonglong(100) << "-1" << bad;
    QTest::newRow("short of bottom") << qlonglong(100) << qlonglong(500) << "5" << mid;
    // 50 is below 100 but has only two digits; one more can make it 500.
    QTest::newRow("short, as long as top") << qlonglong(100) << qlonglong(500) << "50" << mid;
    // Also worth 50, but already as long as "500", so no further digit is allowed and it cannot
    // reach 100.
    QTest::newRow("too long for bottom") << qlonglong(100) << qlonglong(500) << "050" << bad;
    // -5 lies above the top of -100, yet more digits can still bring it to -500.
    QTest::newRow("negative short") << qlonglong(-500) << qlonglong(-100) << "-5" << mid;
    QTest::newRow("decimal point") << i32 << u32 << "1.5" << bad;
    QTest::newRow("letter") << i32 << u32 << "12a" << bad;
    QTest::newRow("blank") << i32 << u32 << " 12" << bad;
    // Digits other than 0 to 9 are refused.
    QTest::newRow("other digits") << i32 << u32 << QString::fromUtf8("\xd9\xa3") << bad;
}

void tst_LongLongValidator::validate()
{
    QFETCH(qlonglong, bottom);
    QFETCH(qlonglong, top);
    QFETCH(QString, text);
    QFETCH(int, state);
    QLongLongValidator validator(bottom, top);
    // validate() takes the cursor position by reference, so it needs a variable.
    int pos = text.size();
    QCOMPARE(int(validator.validate(text, pos)), state);
}

QTEST_APPLESS_MAIN(tst_LongLongValidator)
#include "tst_LongLongValidator.moc"
