#ifndef RECIPETABLE_H
#define RECIPETABLE_H

#include "QSSTableView.h"

// The entry table of a recipe view: a tap on an editable cell opens its
// editor at once; only the left button selects.
class RecipeTable : public QSSTableView
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit RecipeTable(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

#endif
