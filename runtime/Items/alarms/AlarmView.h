#ifndef ALARMVIEW_H
#define ALARMVIEW_H

#include "GraphicsWidget.h"

#include <QPointer>

class AlarmLogModel;
class AlarmModel;
class ButtonItem;
class ScrollBar;
class QAbstractItemModel;

// The alarm table of a screen: a header and the rows of a live model (or of
// an alarm log's history model) in the class colours, a selected row moved
// by touch, keys or its buttons, and the acknowledgement of that row. With a
// grade or group filter the shown rows are a filtered copy; whatever acts on
// the selection addresses the alarm of the shown row.
class AlarmView : public GraphicsWidget
{
    Q_OBJECT
    Q_PROPERTY(int modelId READ modelId WRITE setModelId)
    Q_PROPERTY(int rowHeight READ rowHeight WRITE setRowHeight)
    Q_PROPERTY(bool headerVisible MEMBER m_headerVisible)
    Q_PROPERTY(QColor selectColor MEMBER m_selectColor)
    Q_PROPERTY(QColor headerColor MEMBER m_headerColor)
    Q_PROPERTY(QColor textColor MEMBER m_textColor)

public:
    // The shown columns, in order.
    static constexpr int kShownColumns[] = { 3, 4, 0, 5 };
    static constexpr int kButtonBarHeight = 36;

    explicit AlarmView(QGraphicsItem *parent = nullptr);
    ~AlarmView() override;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The translation of an alarm text or class name: "T_" keys are the
    // screens', others the alarm views'; an unknown text comes back empty.
    static QString translateText(const QString &text);

    int modelId() const { return m_modelId; }
    void setModelId(int id);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height) { m_rowHeight = qMax(1, height); }
    virtual bool hasAlarms() const;
    int rowCount() const;
    int currentRow() const { return m_currentRow; }
    int topRow() const { return m_topRow; }
    int visibleRows() const;
    void setCurrentRow(int row);
    QRectF rowRect(int shownRow) const;
    ButtonItem *ackButton() const { return m_ackButton; }
    ScrollBar *scrollBar() const { return m_scrollBar; }
    // Reads a history model's log anew (its screen came up); live models follow by themselves.
    void refresh();

    void setScreenId(int screenId) { m_screenId = screenId; }
    int screenId() const { return m_screenId; }
    static void releaseStyleWidgets() {}

signals:
    void autoShow(int screenId);
    void autoHide(int screenId);
    void currentRowChanged(int row);

public slots:
    void slot_ackClicked();
    void slot_alarmlogUpdate();
    void slot_rowUp();
    void slot_rowDown();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private:
    QAbstractItemModel *shownModel() const;
    qreal headerHeight() const;
    void placeButtons();
    void keepRows();

    int m_modelId = -1;
    int m_rowHeight = 26;
    bool m_headerVisible = true;
    QColor m_selectColor{ 116, 120, 245, 120 };
    QColor m_headerColor{ Qt::lightGray };
    QColor m_textColor{ Qt::black };
    QPointer<AlarmModel> m_liveModel;
    QPointer<AlarmLogModel> m_historyModel;
    int m_currentRow = -1;
    int m_topRow = 0;
    int m_screenId = -1;
    ButtonItem *m_ackButton;
    ButtonItem *m_upButton;
    ButtonItem *m_downButton;
    ScrollBar *m_scrollBar;
};

#endif
