#ifndef TABLEITEM_H
#define TABLEITEM_H

#include "GraphicsWidget.h"

#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QVector>

#include <memory>

// The four-column value table under a trend chart: one row per curve of the
// view, texts put in by the view and its chart. It draws itself from two
// cached pixmaps (header and body) rebuilt only when marked dirty, scrolls by
// keys, slots and finger drags, and lets the operator drag column widths.
class TableItem : public GraphicsWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 4;
    static constexpr int MaximumRows = 32;
    static constexpr int MinimumHeight = 70;

    explicit TableItem(QGraphicsItem *parent = nullptr);
    ~TableItem() override;

    void setCellText(int row, int column, const QString &text);
    QString cellText(int row, int column) const;
    void setHeaderTexts(const QStringList &texts);
    QStringList headerTexts() const { return m_headerTexts; }
    void setRowCount(int count);
    int rowCount() const { return m_rowCount; }
    void setVisibleRows(int count);
    int visibleRows() const { return m_visibleRows; }
    void setShowGrid(bool on);
    bool showGrid() const { return m_showGrid; }
    void setHeaderPalette(const QPalette &palette);
    QPalette headerPalette() const { return m_headerPalette; }
    void refreshBody();
    // The font-changed handling: row heights, layout and minimum height.
    void fontChanged();

    QList<int> columnWidths() const { return m_columnWidths; }
    int rowHeight() const { return m_rowHeight; }
    int headerHeight() const { return m_headerHeight; }
    int firstRow() const { return m_firstRow; }
    int currentLine() const { return m_currentLine; }
    int horizontalOffset() const { return m_horizontalOffset; }
    int bodyRenders() const { return m_bodyRenders; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Frees the header view all tables draw their header sections with.
    static void releaseStyleWidget();

signals:
    void tableFocusInEvent();
    void tableFocusOutEvent();

public slots:
    bool slot_moveUp();
    bool slot_moveDown();
    bool slot_moveLeft();
    bool slot_moveRight();
    void slot_update();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutColumns();
    int totalWidth() const;
    int shownRows() const;
    void drawContent(QPainter *painter);
    void renderHeader();
    void renderBody();

    std::unique_ptr<QPixmap> m_header;
    std::unique_ptr<QPixmap> m_body;
    std::unique_ptr<QPixmap> m_content;
    QRect m_outerRect;
    QRect m_bodyRect;
    QPalette m_headerPalette;
    QVector<QString> m_columns[ColumnCount];
    QStringList m_headerTexts;
    QList<int> m_columnWidths;
    int m_headerHeight = 0;
    int m_rowHeight = 0;
    int m_visibleRows = 1;
    int m_rowCount = 1;
    int m_firstRow = 0;
    int m_horizontalOffset = 0;
    int m_currentLine = 0;
    int m_resizeColumn = -1;
    int m_resizeStartX = 0;
    double m_dragRest = 0.0;
    bool m_headerDirty = true;
    bool m_bodyDirty = true;
    // A paint of the whole table is still to come (the first one, or one
    // asked for since the last paint): a new body waits for it instead of
    // asking again, which would paint the table once more a frame later.
    bool m_paintPending = true;
    bool m_resizing = false;
    bool m_showGrid = true;
    int m_bodyRenders = 0;
};

#endif
