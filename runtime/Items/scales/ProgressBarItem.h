#ifndef PROGRESSBARITEM_H
#define PROGRESSBARITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QStyleOptionProgressBar>

class QSSProgressBar;

// A tag value as a styled progress bar with a text of placeholders ("%v"
// the value, "%m" the span, "%p" the percentage). Every bar draws through
// one hidden QSSProgressBar, so that no widget exists per item; the host
// deletes it with releaseSharedProgressBar when its window goes.
class ProgressBarItem : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QString format READ format WRITE setFormat)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(bool invertedAppearance READ invertedAppearance WRITE setInvertedAppearance)
    Q_PROPERTY(bool textVisible READ textVisible WRITE setTextVisible)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(int minValueTagId READ minValueTagId WRITE setMinValueTagId)
    Q_PROPERTY(int maxValueTagId READ maxValueTagId WRITE setMaxValueTagId)
    Q_PROPERTY(bool showDecimalPoint READ showDecimalPoint WRITE setShowDecimalPoint)

public:
    explicit ProgressBarItem(QGraphicsItem *parent = nullptr);

    static void releaseSharedProgressBar();
    static QSSProgressBar *sharedProgressBar();

    QString format() const { return m_format; }
    void setFormat(const QString &format);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    bool invertedAppearance() const { return m_inverted; }
    void setInvertedAppearance(bool on);
    bool textVisible() const { return m_textVisible; }
    void setTextVisible(bool on);
    double maximum() const { return m_maximum; }
    double minimum() const { return m_minimum; }
    double value() const { return m_value; }
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &sheet) { m_styleSheet = sheet; }
    int minValueTagId() const { return m_minValueTagId; }
    void setMinValueTagId(int id) { m_minValueTagId = id; }
    int maxValueTagId() const { return m_maxValueTagId; }
    void setMaxValueTagId(int id) { m_maxValueTagId = id; }
    bool showDecimalPoint() const { return m_showDecimalPoint; }
    void setShowDecimalPoint(bool on) { m_showDecimalPoint = on; }

    // The text drawn over the bar for the present range and value.
    QString text() const;
    // The style option the bar is drawn with (range scaled for small spans).
    QStyleOptionProgressBar barOption() const;

    int type() const override { return ItemType::user(ItemType::ProgressBar); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);
    void setRange(double minimum, double maximum);
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_minValueTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_maxValueTagIdChanged(const QVariant &value, int state, int tagId);

private:
    bool drawsTextBeside() const;
    void drawText(QPainter *painter, QStyleOptionProgressBar bar);

    QString m_format = QStringLiteral("%p%");
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Qt::Orientation m_orientation = Qt::Horizontal;
    bool m_inverted = false;
    bool m_textVisible = true;
    double m_maximum = 100;
    double m_minimum = 0;
    double m_value = 50;
    QString m_styleSheet;
    int m_minValueTagId = -1;
    int m_maxValueTagId = -1;
    bool m_showDecimalPoint = true;
};

#endif
