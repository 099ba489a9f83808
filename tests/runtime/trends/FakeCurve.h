/*
 * Overrides the virtual calls of Trend so that a chart can be tested without real samples.
 * Arguments and calls land in public fields for the test to read, while value and runBitAnswer are
 * set beforehand to steer what the chart gets back. The setters write the protected state of Trend
 * directly.
 */
#ifndef FAKECURVE_H
#define FAKECURVE_H

#include "Trend.h"

#include <QPainter>

// A curve as the chart sees it: it notes what the chart hands it and answers
// the ruler with a fixed text.
class FakeCurve : public Trend
{
public:
    explicit FakeCurve(const QString &name = QStringLiteral("c"), int axis = 0)
        : Trend(nullptr)
    {
        m_name = name;
        m_axisIndex = axis;
    }

    QString value = QStringLiteral("#####");
    double paintedMaximum = 0;
    double paintedMinimum = 0;
    double rulerOffset = 0;
    int paints = 0;
    QList<bool> shown;
    bool cleared = false;
    bool runBitAnswer = true;
    QList<bool> runBits;

    void setFloat(bool on) { m_floatTag = on; }
    void setThick(bool on) { m_lineWidth = on ? 3 : 1; }
    void setStyle(int style) { m_curveStyle = style; }
    bool enabled() const { return m_enabled; }

    void paint(QPainter &, const QString &, const QString &, double maximum, double minimum, bool) override
    {
        ++paints;
        paintedMaximum = maximum;
        paintedMinimum = minimum;
    }
    // With the default "#####" the caller's text stays untouched, so a test can tell a curve
    // without a value from one that answers.
    void rulerText(double rulerX, QString &text, bool, bool) override
    {
        rulerOffset = rulerX;
        if (value != QLatin1String("#####"))
            text = value;
    }
    void drawRulerMark(QPainter &, double, const QString &, QPoint &mark) override { mark = QPoint(50, 50); }
    bool isValid() const override { return true; }
    void setShown(bool on) override { shown.append(on); }
    void clear() override { cleared = true; }
    bool writeRunBit(bool on) override
    {
        // Noted before answering, so refused writes are in the list too.
        runBits.append(on);
        return runBitAnswer;
    }
};

#endif
