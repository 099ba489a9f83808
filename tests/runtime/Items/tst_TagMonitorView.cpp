/*
 * Feeds tag values to the tag monitor view and checks which picture its rows then show.
 * monitorRows() builds the rows, TagMonitorRow::write() turns them into the bytes the view takes,
 * and a value sent to the view's slot picks the pictures. initTestCase() has to run first, as it
 * starts the shared bed and saves the red "off" and green "on" pictures that shownColour() tells
 * apart.
 */
#include "ItemTestBed.h"
#include "ScreenValues.h"
#include "TagMonitorTableModel.h"
#include "TagMonitorView.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

#include <memory>

namespace {

// Rows count down from bit 7: row 0 is "Bit 7" at HR80.7 and row 2 is "Bit 5". Status 0 has the
// `off` picture, status 1 the `on` picture.
QList<TagMonitorRow> monitorRows(int count, const QString &off, const QString &on)
{
    QList<TagMonitorRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(TagMonitorRow{ QStringLiteral("Bit %1").arg(7 - i), QStringLiteral("HR80.%1").arg(7 - i),
                                   { TagMonitorStatus{ 0, off }, TagMonitorStatus{ 1, on } } });
    return rows;
}

} // namespace

// The tag monitor on the real tag service: bit and byte tags shown as the
// rows' pictures, and its rows' bytes.
class tst_TagMonitorView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bitShowsItsStatusInEveryRow_data();
    void bitShowsItsStatusInEveryRow();
    void byteShowsOneBitARow_data();
    void byteShowsOneBitARow();
    void rowsReadBackAsWritten();
    void rowsOfOtherShapesLeaveNoRows_data();
    void rowsOfOtherShapesLeaveNoRows();

private:
    QColor shownColour(TagMonitorView &view, int row) const;

    std::unique_ptr<ItemTestBed> m_bed;
    // Deleted with the test object, so the paths in m_off and m_on hold for as long as the tests
    // run.
    QTemporaryDir m_pictures;
    QString m_off;
    QString m_on;
};

// A failed check here makes Qt Test skip the test functions, so they can rely on the bed and both
// pictures.
void tst_TagMonitorView::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(), qPrintable(m_bed->error()));
    m_off = m_pictures.filePath(QStringLiteral("off.png"));
    m_on = m_pictures.filePath(QStringLiteral("on.png"));
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_off));
    picture.fill(Qt::green);
    QVERIFY(picture.save(m_on));
}

// Samples the middle of the 20 by 20 picture asked for. A row without a picture gives an invalid
// colour, which equals neither red nor green, so the comparison fails.
QColor tst_TagMonitorView::shownColour(TagMonitorView &view, int row) const
{
    const QPixmap picture = view.monitorModel()->statusPicture(row, QSize(20, 20));
    return picture.isNull() ? QColor() : picture.toImage().pixelColor(10, 10);
}

void tst_TagMonitorView::bitShowsItsStatusInEveryRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("one row") << 1;
    QTest::newRow("eight rows") << 8;
}

void tst_TagMonitorView::bitShowsItsStatusInEveryRow()
{
    QFETCH(int, rows);
    TagMonitorView view;
    view.setTagMonitorData(TagMonitorRow::write(monitorRows(rows, m_off, m_on)));
    QCOMPARE(view.monitorModel()->rowCount(), rows);
    view.slot_tagMonitorIdChanged(1, 0, ItemTestBed::Coil);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(shownColour(view, i), QColor(Qt::green));
    view.slot_tagMonitorIdChanged(0, 0, ItemTestBed::Coil);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(shownColour(view, i), QColor(Qt::red));
    // A value no status has changes nothing.
    view.slot_tagMonitorIdChanged(2, 0, ItemTestBed::Coil);
    // The status is still that of the 0 sent before, the last value that matched.
    QCOMPARE(view.monitorModel()->currentStatus(), 0);
}

void tst_TagMonitorView::byteShowsOneBitARow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fromServer");
    QTest::newRow("eight rows, from the server") << 8 << true;
    QTest::newRow("five rows") << 5 << false;
}

// 0x81 has bits 7 and 0 set, so the first and the eighth row are green and those between red. With
// five rows just the first is green.
void tst_TagMonitorView::byteShowsOneBitARow()
{
    QFETCH(int, rows);
    QFETCH(bool, fromServer);
    TagMonitorView view;
    view.setTagMonitorData(TagMonitorRow::write(monitorRows(rows, m_off, m_on)));
    QVariant value = 0x81;
    // The literal reaches the slot as an int; the server's value comes in whatever type the
    // service holds for the tag.
    if (fromServer) {
        QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::Byte), { 0x81 }));
        // Reading the tag before the new word has arrived could give an older value.
        QVERIFY(m_bed->waitTagValue(ItemTestBed::Byte, 0x81));
        value = m_bed->service()->tagValue(ItemTestBed::Byte);
    }
    view.slot_tagMonitorIdChanged(value, 0, ItemTestBed::Byte);
    QCOMPARE(view.monitorModel()->rowCount(), rows);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(shownColour(view, i), (i == 0 || i == 7) ? QColor(Qt::green) : QColor(Qt::red));
    // The table asks for its cells by index: the rows' texts and pictures reach it.
    const QAbstractItemModel *model = view.monitorModel();
    QCOMPARE(model->index(0, 0).data().toString(), view.monitorModel()->rows().at(0).description);
    QCOMPARE(model->index(rows - 1, 1).data().toString(), view.monitorModel()->rows().at(rows - 1).address);
    // The table is flat: no index past the last row, and no cell has a parent.
    QVERIFY(!model->index(rows, 0).isValid());
    QVERIFY(!model->parent(model->index(0, 0)).isValid());
    // Another type of tag changes nothing.
    view.slot_tagMonitorIdChanged(0, 0, ItemTestBed::U16);
    // Had the 0 of the 16-bit tag been taken, this row would have turned red.
    QCOMPARE(shownColour(view, 0), QColor(Qt::green));
}

void tst_TagMonitorView::rowsReadBackAsWritten()
{
    TagMonitorView view;
    const QByteArray bytes = TagMonitorRow::write(monitorRows(3, m_off, m_on));
    view.setTagMonitorData(bytes);
    // The bytes themselves must match, not just the rows read from them.
    QCOMPARE(view.tagMonitorData(), bytes);
    QCOMPARE(view.monitorModel()->rows().at(2).statuses.size(), 2);
    QCOMPARE(view.monitorModel()->rows().at(2).description, QStringLiteral("Bit 5"));
    // The project builder's "monitorRows" give the same bytes.
    QJsonArray rows;
    for (int i = 0; i < 3; ++i)
        rows.append(QJsonObject{ { "description", QStringLiteral("Bit %1").arg(7 - i) },
                                 { "address", QStringLiteral("HR80.%1").arg(7 - i) }, { "off", m_off }, { "on", m_on } });
    QVariant built;
    QString error;
    QVERIFY2(ScreenValues::toVariant(QJsonObject{ { "monitorRows", rows } }, &built, &error), qPrintable(error));
    QCOMPARE(built.toByteArray(), bytes);
}

void tst_TagMonitorView::rowsOfOtherShapesLeaveNoRows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Written by hand: a header value, the count of rows, then for each row two texts and its
    // statuses, here three where the view's rows have two.
    QByteArray three;
    {
        QDataStream out(&three, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << QVariant(qulonglong(0)) << qint32(2);
        for (int row = 0; row < 2; ++row) {
            out << QStringLiteral("d") << QStringLiteral("a");
            for (int status = 0; status < 3; ++status)
                out << qint8(status) << QStringLiteral("p");
        }
    }
    QTest::newRow("three statuses a row") << three;
    const QByteArray whole = TagMonitorRow::write(monitorRows(2, QStringLiteral("x"), QStringLiteral("y")));
    QTest::newRow("cut short") << whole.left(whole.size() - 3);
    QByteArray huge = whole;
    // In the layout above the QVariant takes 13 bytes (4 type, 1 null flag, 8 value), so byte 13
    // is the top byte of the big-endian count: 2 becomes 0x7F000002.
    huge[13] = char(0x7F);   // a count of rows the bytes cannot hold
    QTest::newRow("count too large") << huge;
    QTest::newRow("empty") << QByteArray();
}

void tst_TagMonitorView::rowsOfOtherShapesLeaveNoRows()
{
    QFETCH(QByteArray, bytes);
    TagMonitorView view;
    // Good rows go in first, so a count of 0 afterwards shows that they were dropped and not that
    // nothing was ever loaded.
    view.setTagMonitorData(TagMonitorRow::write(monitorRows(2, m_off, m_on)));
    view.setTagMonitorData(bytes);
    QCOMPARE(view.monitorModel()->rowCount(), 0);
}

QTEST_MAIN(tst_TagMonitorView)
#include "tst_TagMonitorView.moc"
