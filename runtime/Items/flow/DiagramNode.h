#ifndef DIAGRAMNODE_H
#define DIAGRAMNODE_H

#include <QList>

class ActionItem;

// One step of a flow diagram in the tree that orders the steps: the main
// sequence is the root list, and the children of a node are every step of
// its branch block, each child's lane given by its step's `left` (children
// with the same `left`, in list order, form one lane). The node owns its
// step; the list that holds a node owns it (DiagramView deletes them).
struct DiagramNode
{
    ActionItem *step = nullptr;
    DiagramNode *parent = nullptr;
    QList<DiagramNode *> children;
};

#endif
