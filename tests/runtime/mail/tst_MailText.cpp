/*
 * Checks the mail classes without a mail server. Table-driven cases pass strings to the tag
 * expansion, the recipient parser and the header check. A message built in memory is turned into
 * bytes and read back by Python's email package, so that a reader independent of the runtime
 * judges it. The mail file goes the other way: a Python tool writes it and MailRecord reads it.
 * Two of the tests start /usr/bin/python3 and fail where it is missing.
 */
#include "EmailAddress.h"
#include "MailRecord.h"
#include "MimeMessage.h"
#include "SendEmailThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lookup handed to expandTagReferences in place of the tag service: ids 5 and 12 have a text,
// every other id gives a null QString.
QString tagText(int tagId)
{
    switch (tagId) {
    case 5:
        return QStringLiteral("21");
    case 12:
        return QStringLiteral("7");
    default:
        return QString();
    }
}

// Python's email package reads the message: To, From, subject, body and
// the header names.
QJsonObject readByPython(const QByteArray &message)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import email, email.policy, json, sys\n"
                                  "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
                                  "print(json.dumps({'to': [[a.display_name, a.addr_spec] for a in m['To'].addresses],"
                                  " 'from': [m['From'].addresses[0].display_name, m['From'].addresses[0].addr_spec],"
                                  " 'subject': str(m['Subject']), 'body': m.get_body(('plain',)).get_content(),"
                                  " 'headers': list(m.keys())}))\n") });
    python.write(message);
    // The script reads its input to the end, so it prints nothing until this channel is closed;
    // without it the wait below would run its full 30 s.
    python.closeWriteChannel();
    python.waitForFinished(30000);
    // If Python fails or is too slow there is no JSON, and the result is an empty object: the
    // caller's comparisons fail instead of crashing.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

// The mail's texts: tag references in the body, recipients as a project
// writes them, the message as a mail reader sees it, header values that
// would break a header, the mail file and the queue's bound.
class tst_MailText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then the slot of the same name once for each
    // row.
    void tagReferences_data();
    void tagReferences();
    void recipients_data();
    void recipients();
    void messageAsPythonReadsIt();
    void refusedHeaders_data();
    void refusedHeaders();
    void mailFile();
    void queueOf64();
};

void tst_MailText::tagReferences_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expanded");
    // The number is read without its blanks: "[ 5 ]" is id 5, whose text is 21.
    QTest::newRow("blanks around the number") << "T=[ 5 ]" << "T=21";
    QTest::newRow("no number") << "[x]" << "[x]";
    // An id without a text leaves its brackets as written, and the expansion goes on behind it.
    QTest::newRow("minus one") << "[-1] and [5]" << "[-1] and 21";
    QTest::newRow("two references at once") << "[5] and [5]" << "21 and 21";
    // "[12]" becomes the shorter "7", which must not upset the place of the second reference: 7
    // and 21 give 721.
    QTest::newRow("side by side") << "[12][ 5 ]" << "721";
    QTest::newRow("unclosed") << "a [5" << "a [5";
    // The closing bracket stands before the only opening one, so the two make no pair.
    QTest::newRow("a closing bracket first") << "a]b[" << "a]b[";
}

void tst_MailText::tagReferences()
{
    QFETCH(QString, body);
    QFETCH(QString, expanded);
    QCOMPARE(MailRecord::expandTagReferences(body, tagText), expanded);
}

void tst_MailText::recipients_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("a name, the blank before < with it") << "Ann <a@x.test>" << "a@x.test" << "Ann ";
    // Without "<" the whole text is the address, with its outer blank removed and the name left
    // empty.
    QTest::newRow("a bare address") << " b@x.test" << "b@x.test" << "";
    // Without ">" the address runs to the end of the text.
    QTest::newRow("no closing bracket") << "C <c@x.test" << "c@x.test" << "C ";
}

void tst_MailText::recipients()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, name);
    const EmailAddress parsed = EmailAddress::fromRecipientText(text);
    QCOMPARE(parsed.address(), address);
    QCOMPARE(parsed.name(), name);
}

// Names and subject as encoded words, any script; the blind copy only in
// the envelope.
void tst_MailText::messageAsPythonReadsIt()
{
    MimeMessage message;
    // A comma separates addresses in a header, so this name must be quoted or encoded to be read
    // back as one sender.
    message.setSender(EmailAddress(QStringLiteral("panel@x.test"), QStringLiteral("Panel, line 3")));
    message.addRecipient(EmailAddress::fromRecipientText(QStringLiteral("Ann <a@x.test>")));
    message.addRecipient(EmailAddress::fromRecipientText(QStringLiteral("b@x.test")));
    message.addBcc(EmailAddress(QStringLiteral("panel@x.test")));
    // 72 bytes in UTF-8, which would be 96 characters in base64. An encoded word may have 75 at
    // most, so the subject has to be split and must still be joined without loss.
    const QString subject = QString::fromUtf8("Z\xc3\xa4hler \xe2\x9c\x93 ") + QString(60, QLatin1Char('x'));
    message.setSubject(subject);
    // A line with a single dot ends the data in SMTP. It is read back unchanged below, so
    // toBytes() must not double the dot.
    message.setText(MimeText(QStringLiteral("T=21\n.\nend")));
    QVERIFY(message.refusal().isEmpty());
    const QJsonObject read = readByPython(message.toBytes());
    // The name as the project wrote it keeps the blank before "<"; the header does not.
    QCOMPARE(message.recipients().first().name(), QStringLiteral("Ann "));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(read.value("to").toArray(), (QJsonArray{ QJsonArray{ "Ann", "a@x.test" }, QJsonArray{ "", "b@x.test" } }));
    QCOMPARE(read.value("from").toArray(), (QJsonArray{ "Panel, line 3", "panel@x.test" }));
    QCOMPARE(read.value("subject").toString(), subject);
    QCOMPARE(read.value("body").toString(), QStringLiteral("T=21\n.\nend"));
    QVERIFY(!read.value("headers").toArray().contains("Bcc"));
    // Two recipients and the blind copy.
    QCOMPARE(message.envelopeRecipients().size(), 3);
}

void tst_MailText::refusedHeaders_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("senderName");
    QTest::addColumn<QString>("recipient");
    QTest::newRow("a line break in the subject") << "T\r\nBcc: x@y.test" << "" << "a@x.test";
    // A line feed alone, without the carriage return, must be refused too.
    QTest::newRow("a line break in the sender's name") << "T" << "P\nBcc: x@y.test" << "a@x.test";
    // The ">" would close the address in the RCPT command and the line break would begin a second
    // one.
    QTest::newRow("a command in an address") << "T" << "" << "a@x.test>\r\nRCPT TO:<x@y.test";
    QTest::newRow("no @") << "T" << "" << "nobody";
    QTest::newRow("a blank") << "T" << "" << "a b@x.test";
}

// A header value from a tag cannot add a header or an SMTP command.
void tst_MailText::refusedHeaders()
{
    QFETCH(QString, subject);
    QFETCH(QString, senderName);
    QFETCH(QString, recipient);
    MimeMessage message;
    message.setSender(EmailAddress(QStringLiteral("panel@x.test"), senderName));
    // Built directly, not by fromRecipientText, so the row's text becomes the address without
    // being split first.
    message.addRecipient(EmailAddress(recipient));
    message.setSubject(subject);
    // Each row spoils one value and leaves the others valid, so the refusal can only come from
    // that one.
    QVERIFY(!message.refusal().isEmpty());
}

// The file as the configuration tool writes it (written here by Python):
// the settings, the mails, a later id over an earlier one, a record cut
// short left out.
void tst_MailText::mailFile()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Email.dat"));
    const QString xml = QStringLiteral("<SMTPServerProperty><Port portValueMode=\"1\" portValue=\"2525\"/>"
                                       "<Other connectMode=\"2\" errorTagId=\"9\"/></SMTPServerProperty>");
    // After the file and the XML come four arguments for each mail: id, subject, recipients and
    // body.
    QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                               { QStringLiteral(PANEL_MAIL_FILE), file, xml, "1", "first", "a@x.test", "T=[5]", "2",
                                 QString::fromUtf8("Z\xc3\xa4hler"), "b@x.test", "b", "1", "again", "c@x.test", "c",
                                 "3", "cut", "d@x.test", "body", "--cut", "2" }),
             0);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    SMTPServerProperty settings;
    const QHash<int, MailRecord> mails = MailRecord::readMails(in.readAll(), &settings);
    QCOMPARE(settings.portValue, 2525);
    QCOMPARE(settings.connectMode, 2);
    QCOMPARE(settings.errorTagId, 9);
    // Four records were written: id 1 came twice and counts once, id 3 was cut short, so ids 1 and
    // 2 remain.
    QCOMPARE(mails.size(), 2);
    QCOMPARE(mails.value(1).subject, QStringLiteral("again"));
    QCOMPARE(mails.value(1).recipients, QStringLiteral("c@x.test"));
    QCOMPARE(mails.value(2).subject, QString::fromUtf8("Z\xc3\xa4hler"));
    // A missing file: the defaults and no mail.
    SMTPServerProperty none;
    QVERIFY(MailRecord::readMails(QByteArray(), &none).isEmpty());
    QCOMPARE(none.portValue, 25);
}

// 64 wait at most: the 65th is dropped.
void tst_MailText::queueOf64()
{
    // The thread is not started, so nothing takes mails out of the queue and the count shows just
    // what addMail kept.
    SendEmailThread thread(nullptr, QStringLiteral("/nonexistent/Email.dat"));
    // Ids 0 to 64, one more than the queue holds. No mail with these ids is loaded, yet they are
    // queued: addMail does not need to know the id.
    for (int i = 0; i < 65; ++i)
        thread.addMail(i);
    QCOMPARE(thread.waitingCount(), 64);
    QVERIFY(thread.mails().isEmpty());
}

// No window is made here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(tst_MailText)
#include "tst_MailText.moc"
