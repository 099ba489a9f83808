#ifndef RECIPEVIEW_H
#define RECIPEVIEW_H

#include "QSSWidget.h"

// Not built yet: the recipe view. An empty widget, so that screens holding it
// load whole.
class RecipeView : public QSSWidget
{
    Q_OBJECT

public:
    explicit RecipeView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }
};

#endif
