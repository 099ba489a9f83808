#include "HMIStyle.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>
#include <QtTest>

#include <numeric>

// The scroll bars of the panel's style, as an operator reads them: the dark
// part is the handle, and it stands where the shown part of the page is.
class tst_HMIStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handleIsTheDarkPart_data();
    void handleIsTheDarkPart();
    void pageScrolledToItsEnd();

private:
    // Where along the bar its dark part lies, 0 (start) to 1 (end).
    static qreal darkAt(const QImage &bar, Qt::Orientation orientation);
};

void tst_HMIStyle::initTestCase()
{
    QApplication::setStyle(new HMIStyle(false));
}

qreal tst_HMIStyle::darkAt(const QImage &bar, Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    const int length = vertical ? bar.height() : bar.width();
    const int middle = (vertical ? bar.width() : bar.height()) / 2;
    // Past the arrows at both ends.
    const int arrow = vertical ? bar.width() : bar.height();
    QVector<int> lightness;
    for (int i = arrow; i < length - arrow; ++i)
        lightness.append((vertical ? bar.pixelColor(middle, i) : bar.pixelColor(i, middle)).lightness());
    const qreal mean = std::accumulate(lightness.cbegin(), lightness.cend(), 0.0) / lightness.size();
    // The part darker than the bar's mean, as the eye picks it out (a
    // frame line or two weigh nothing beside it). Fusion's own bar at its
    // top gives 0.6 here: its groove is the darker part.
    qreal sum = 0;
    int count = 0;
    for (int i = 0; i < lightness.size(); ++i) {
        if (lightness.at(i) < mean) {
            sum += i;
            ++count;
        }
    }
    return count ? sum / count / lightness.size() : -1;
}

void tst_HMIStyle::handleIsTheDarkPart_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("value");
    QTest::addColumn<qreal>("from");
    QTest::addColumn<qreal>("to");
    QTest::newRow("vertical, at the top") << Qt::Vertical << 0 << 0.0 << 0.25;
    QTest::newRow("vertical, at the bottom") << Qt::Vertical << 100 << 0.75 << 1.0;
    QTest::newRow("vertical, halfway") << Qt::Vertical << 50 << 0.35 << 0.65;
    QTest::newRow("horizontal, at the left") << Qt::Horizontal << 0 << 0.0 << 0.25;
    QTest::newRow("horizontal, at the right") << Qt::Horizontal << 100 << 0.75 << 1.0;
}

void tst_HMIStyle::handleIsTheDarkPart()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, value);
    QFETCH(qreal, from);
    QFETCH(qreal, to);
    QScrollBar bar(orientation);
    bar.resize(orientation == Qt::Vertical ? QSize(16, 240) : QSize(240, 16));
    bar.setRange(0, 100);
    bar.setPageStep(25);
    bar.setValue(value);
    const qreal at = darkAt(bar.grab().toImage(), orientation);
    QVERIFY2(at >= from && at <= to, qPrintable(QString::number(at)));
}

// A page's own scroll bar, under a style sheet that styles the page only.
void tst_HMIStyle::pageScrolledToItsEnd()
{
    QTextBrowser page;
    page.setStyleSheet(QStringLiteral("QTextBrowser { background: white; color: black; }"));
    QString lines;
    for (int i = 0; i < 80; ++i)
        lines += QStringLiteral("<p>Line %1</p>").arg(i);
    page.setHtml(lines);
    page.resize(300, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QScrollBar *bar = page.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QVERIFY(darkAt(bar->grab().toImage(), Qt::Vertical) < 0.25);
    bar->setValue(bar->maximum());
    QVERIFY(darkAt(bar->grab().toImage(), Qt::Vertical) > 0.75);
}

QTEST_MAIN(tst_HMIStyle)
#include "tst_HMIStyle.moc"
