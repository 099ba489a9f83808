#ifndef PANELBOXFRAME_H
#define PANELBOXFRAME_H

#include "TestTimeScale.h"
#include "XdoDisplay.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QTest>

// The supervisor's message box on a grab of the display, by its grey frame
// (#9b9b9b): its top and bottom edges are runs of the same ends, shorter
// than the page's separator lines; null while none shows.
inline QRect panelBoxFrame(const QImage &image)
{
    const auto isFrame = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return qAbs(c.red() - 0x9b) <= 8 && qAbs(c.green() - 0x9b) <= 8 && qAbs(c.blue() - 0x9b) <= 8;
    };
    QList<QRect> edges;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= image.width(); ++x) {
            if (x < image.width() && isFrame(x, y)) {
                ++run;
                continue;
            }
            if (run >= 150 && run <= 600)
                edges.append(QRect(x - run, y, run, 1));
            run = 0;
        }
    }
    for (const QRect &top : qAsConst(edges)) {
        for (const QRect &bottom : qAsConst(edges)) {
            if (bottom.top() - top.top() > 30 && qAbs(bottom.left() - top.left()) <= 3
                && qAbs(bottom.right() - top.right()) <= 3)
                return QRect(top.topLeft(), bottom.bottomRight());
        }
    }
    return QRect();
}

// Taps a button of the supervisor's box once it shows ("yes" left of its
// middle, "no" right of it, "ok" in the middle), its grab saved as
// `grabName`; true once the box went or another text took its place.
inline bool answerPanelBox(const QString &button, const QString &grabName, int waitMs)
{
    QRect box;
    QImage shown;
    if (!QTest::qWaitFor([&] { return (box = panelBoxFrame(shown = grabDisplay())).isValid(); }, waitMs))
        return false;
    QTest::qWait(scaledMs(300));
    shown = grabDisplay();
    saveGrab(shown, grabName);
    // Yes and No side by side, 100 wide, centred; OK alone in the middle.
    const int offset = button == QLatin1String("yes") ? -53 : button == QLatin1String("no") ? 53 : 0;
    const QPoint at(box.center().x() + offset, box.bottom() - 31);
    // Answered: the box goes, or the next one takes its place (its text
    // part changes; the buttons change with the pointer over them already).
    const QRect text(box.left(), box.top(), box.width(), qMax(10, box.height() - 60));
    if (!xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) }))
        return false;
    QTest::qWait(scaledMs(300));
    const bool clicked = xdotool({ "click", "1" });
    const bool answered = QTest::qWaitFor([&] { return grabDisplay().copy(text) != shown.copy(text); }, waitMs);
    if (!answered)
        saveGrab(grabDisplay(), QStringLiteral("unanswered_") + grabName);
    return clicked && answered;
}

#endif
