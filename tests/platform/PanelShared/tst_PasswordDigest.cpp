/*
 * Checks the stored form of a password: five fields joined by "$", holding prefix, iteration
 * count, salt, derived key and digits flag. hash builds the form, readers such as saltOf and
 * iterationsOf take it apart, and verify tells whether a password belongs to it. A value that is
 * no such form is compared as clear text, but a damaged form must match nothing. The last test has
 * Python derive the same key as an independent check.
 */
#include "PasswordDigest.h"
#include "RequirePeer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Low counts keep the sanitizer build quick; a stored form carries its own count.
static constexpr int kFew = 500;

class tst_PasswordDigest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void clearTextStillMatches();
    void damagedFormsNeverMatch_data();
    void damagedFormsNeverMatch();
    void saltsDifferAndDefaultCountIsKept();
    void pythonAgreesOnTheKey();
};

void tst_PasswordDigest::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("digits");
    QTest::newRow("digits") << "583920" << true;
    QTest::newRow("letters") << "Operator1" << false;
    QTest::newRow("cjk") << QString::fromUtf8("班长A1") << false;
    QTest::newRow("empty") << QString() << false;
    // The separator may occur in a password, because the form holds the derived key and not the
    // password.
    QTest::newRow("dollar inside") << "a$b$c" << false;
}

void tst_PasswordDigest::roundTrip()
{
    QFETCH(QString, password);
    QFETCH(bool, digits);
    const QString stored = PasswordDigest::hash(password, PasswordDigest::newSalt(), kFew);
    QVERIFY(PasswordDigest::isStoredForm(stored));
    // Any text contains the empty string, so the row with the empty password is exempt.
    QVERIFY(!stored.contains(password) || password.isEmpty());
    // The password cannot be read back from the key, so hash has to note this in the form's last
    // field.
    QCOMPARE(PasswordDigest::isDigitsOnly(stored), digits);
    QCOMPARE(PasswordDigest::iterationsOf(stored), kFew);
    QCOMPARE(PasswordDigest::saltOf(stored).size(), PasswordDigest::kSaltBytes);
    QVERIFY(PasswordDigest::verify(password, stored));
    QVERIFY(!PasswordDigest::verify(password + QLatin1Char('x'), stored));
    QVERIFY(!PasswordDigest::verify(QStringLiteral("other"), stored));
}

void tst_PasswordDigest::clearTextStillMatches()
{
    QVERIFY(!PasswordDigest::isStoredForm(QStringLiteral("583920")));
    QVERIFY(PasswordDigest::verify(QStringLiteral("583920"), QStringLiteral("583920")));
    // One digit less must fail: the whole text is compared, not just its start.
    QVERIFY(!PasswordDigest::verify(QStringLiteral("58392"), QStringLiteral("583920")));
    QVERIFY(PasswordDigest::isDigitsOnly(QStringLiteral("1234")));
    QVERIFY(!PasswordDigest::isDigitsOnly(QStringLiteral("12a4")));
}

void tst_PasswordDigest::damagedFormsNeverMatch_data()
{
    const QString good = PasswordDigest::hash(QStringLiteral("pw"), QByteArray(16, 'S'), kFew);
    const QStringList f = good.split(QLatin1Char('$'));   // prefix, count, salt, key, flag
    // Changes one field and leaves the others as they were, so a row built with it is refused
    // because of that field.
    auto with = [&](int index, const QString &value) {
        QStringList g = f;
        g[index] = value;
        return g.join(QLatin1Char('$'));
    };
    QTest::addColumn<QString>("stored");
    QTest::newRow("count zero") << with(1, QStringLiteral("0"));
    // This fits an int, so the refusal shows that the count has an upper limit; each verification
    // costs that many rounds.
    QTest::newRow("count huge") << with(1, QStringLiteral("2000000000"));
    QTest::newRow("count text") << with(1, QStringLiteral("many"));
    QTest::newRow("salt not base64") << with(2, QStringLiteral("***"));
    QTest::newRow("salt empty") << with(2, QString());
    // The key has 32 bytes; this one is valid base64 but one byte short.
    QTest::newRow("key short") << with(3, QString::fromLatin1(QByteArray(31, 'k').toBase64()));
    QTest::newRow("flag unknown") << with(4, QStringLiteral("x"));
    QTest::newRow("field missing") << QStringList(f.mid(0, 4)).join(QLatin1Char('$'));
    QTest::newRow("field extra") << good + QStringLiteral("$n");
}

void tst_PasswordDigest::damagedFormsNeverMatch()
{
    QFETCH(QString, stored);
    QVERIFY(!PasswordDigest::isStoredForm(stored));
    QVERIFY(!PasswordDigest::verify(QStringLiteral("pw"), stored));
    QVERIFY(!PasswordDigest::verify(stored, stored));   // not taken as clear text either
    // 0 stands for no usable form, also in the rows where the count field itself is intact.
    QCOMPARE(PasswordDigest::iterationsOf(stored), 0);
}

void tst_PasswordDigest::saltsDifferAndDefaultCountIsKept()
{
    // Without a given salt each call makes a new one, so equal passwords give different forms.
    const QString a = PasswordDigest::hash(QStringLiteral("same"));
    const QString b = PasswordDigest::hash(QStringLiteral("same"));
    QVERIFY(a != b);
    QVERIFY(PasswordDigest::saltOf(a) != PasswordDigest::saltOf(b));
    QCOMPARE(PasswordDigest::iterationsOf(a), PasswordDigest::kIterations);
    // One salt shared by a database gives one key per password: a password-only log-on
    // derives once and compares against every user's key.
    const QByteArray salt = PasswordDigest::saltOf(a);
    QCOMPARE(PasswordDigest::hash(QStringLiteral("same"), salt), a);
}

void tst_PasswordDigest::pythonAgreesOnTheKey()
{
    PANEL_REQUIRE_PROGRAM("python3", "python3");
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString stored = PasswordDigest::hash(QString::fromUtf8("班长A1"), PasswordDigest::newSalt(), kFew);
    const QStringList f = stored.split(QLatin1Char('$'));
    const QString script = QStringLiteral(
        "import base64,hashlib,sys\n"
        "k=hashlib.pbkdf2_hmac('sha256',sys.argv[1].encode(),base64.b64decode(sys.argv[2]),int(sys.argv[3]),32)\n"
        "print(base64.b64encode(k).decode())\n");
    QProcess p;
    // With -c, the first argument after the script is sys.argv[1]: the password, then the salt
    // (field 2) and the count (field 1). No shell takes part, so nothing needs quoting.
    p.start(python, { QStringLiteral("-c"), script, QString::fromUtf8("班长A1"), f.at(2), f.at(1) });
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // trimmed drops the newline that print adds; both sides are then the base64 text of a 32-byte
    // key.
    QCOMPARE(QString::fromLatin1(p.readAllStandardOutput().trimmed()), f.at(3));
}

QTEST_GUILESS_MAIN(tst_PasswordDigest)
#include "tst_PasswordDigest.moc"
