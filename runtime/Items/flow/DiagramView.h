#ifndef DIAGRAMVIEW_H
#define DIAGRAMVIEW_H

#include "QSSGraphicsView.h"

#include <QList>
#include <QPointF>
#include <QStringList>

class ActionItem;
class FlowView;
class PassiveNotice;
class QGraphicsRectItem;
class QGraphicsScene;
struct DiagramNode;

// The flow diagram: a scene of steps (ActionItem) under a start marker,
// joined by arrows and lines, ending at an end marker. The operator picks a
// picture (the tool) and taps a place: beside a step opens a lane of its
// branch block on that side, over it puts the new step before or after it,
// anywhere else appends it to the main sequence. The whole diagram is laid
// out again after every change (DiagramViewLayout.cpp); it is saved as XML
// or as a program text and opened from XML (DiagramViewFiles.cpp).
class DiagramView : public QSSGraphicsView
{
    Q_OBJECT

public:
    static constexpr int MaxLanes = 10;
    // Deeper branch blocks end a file's reading with a diagnostic.
    static constexpr int MaxFileDepth = 32;

    explicit DiagramView(FlowView *flowView, QWidget *parent = nullptr);
    ~DiagramView() override;

    const QList<DiagramNode *> &rootList() const { return m_roots; }
    QGraphicsScene *diagramScene() const { return m_scene; }
    QGraphicsRectItem *startMarker() const { return m_startMarker; }
    QGraphicsRectItem *endMarker() const { return m_endMarker; }
    int toolId() const { return m_toolId; }
    // The picture file of a graphic list entry; empty for an unknown id.
    QString pictureName(int id) const;

    // Places the markers and scrolls to the top centre; with clearDiagram
    // the steps go first.
    void clearDiagram();
    void relayout();
    // Renumbers the lanes of `list` 0, 1, ... in numeric order of their
    // numbers; returns those numbers (before the renumbering) as texts.
    QStringList normalizeLanes(const QList<DiagramNode *> &list) const;
    // Deletes the step's node with its whole branch block.
    void removeItem(ActionItem *step);

    bool saveXml(const QString &fileName);
    bool readConfigFile(const QString &fileName);
    bool saveProgramText(const QString &fileName);
    QString programText(const QList<DiagramNode *> &list) const;
    // Writes the diagram to `fileName` by its suffix ("xml" or "nc"); any
    // other name, or a failed write, shows a warning naming the file.
    bool saveFile(const QString &fileName);
    // Clears the diagram and reads `fileName` into it.
    void openFile(const QString &fileName);
    // Where the open and save dialogs start: the panel's folder of flow
    // files (made on first use), beside the disks. Not the program's folder,
    // which holds the programs and the project with its keys and databases.
    static QString flowFolder();

signals:
    void itemInserted(int toolId);
    void itemSelectedChanged(const QString &indexId);

public slots:
    void slot_new();
    void slot_open();
    void slot_save();
    void slot_indexChanged(const QString &text);
    void slot_delete();
    void slot_addItem(int id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Editing (DiagramView.cpp).
    ActionItem *insertAt(const QPointF &pos);
    void findNearest(const QPointF &pos);
    bool insertNode(const QPointF &pos, ActionItem *item, QList<DiagramNode *> &list);
    bool insertBranch(const QPointF &pos, ActionItem *item, DiagramNode *node, const QPointF &centre);
    DiagramNode *findNode(ActionItem *step, QList<DiagramNode *> &list, QList<DiagramNode *> **owner);
    void deleteNode(DiagramNode *node);
    void removeSelected(QList<DiagramNode *> &list);
    void deleteTree();
    ActionItem *firstSelectedStep() const;
    void placeMarkers();
    void scrollToTop();

    // Layout (DiagramViewLayout.cpp).
    void addLine(const QPointF &from, const QPointF &to);
    void addArrow(const QPointF &from, const QPointF &to);
    void showStep(ActionItem *step);
    void layoutBranches(const QList<DiagramNode *> &children, QPointF &p);
    void layoutLane(const QPointF &start, int k, const QPointF &p, QPointF &bottom, const QList<DiagramNode *> &lane,
                    QList<QPointF> &laneBottoms);
    float laneWidth(int k, const QList<DiagramNode *> &list);
    void countBranchingLists(const QList<DiagramNode *> &list);
    static int laneCount(const QList<DiagramNode *> &list);
    static QList<QList<DiagramNode *>> lanesOf(const QList<DiagramNode *> &list, int count);
    float viewFloor() const;

    // Files (DiagramViewFiles.cpp).
    QString laneText(const QList<DiagramNode *> &lane) const;
    QString endTriggers(const QList<DiagramNode *> &children) const;
    QString listText(const QList<DiagramNode *> &list, bool root) const;
    void warnNotSaved(const QString &fileName, const QString &reason);

    FlowView *m_flowView;
    QGraphicsScene *m_scene;
    QGraphicsRectItem *m_startMarker;
    QGraphicsRectItem *m_endMarker;
    PassiveNotice *m_savedNotice;
    QList<DiagramNode *> m_roots;
    QPointF m_nearest;
    ActionItem *m_inserted = nullptr;
    int m_toolId = -1;
    quint16 m_counter = 0;
};

#endif
