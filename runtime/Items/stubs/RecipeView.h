#ifndef RECIPEVIEW_H
#define RECIPEVIEW_H

#include "QSSWidget.h"

#include <QtCore/QString>

// Not built yet: the recipe view. An empty widget, so that screens holding it
// load whole; the statics the recipe manager and the system functions call
// answer over no views.
class RecipeView : public QSSWidget
{
    Q_OBJECT

public:
    explicit RecipeView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }

    // A recipe text tag changed (tag id, value).
    static void recipeTagChanged(int, int) {}
    // A data record was stored (true) or deleted (false): views showing it reload.
    static void updateDataRecordInViews(int, int, bool) {}
    // Records of a recipe were imported: views of it reload.
    static void refreshRecipeInViews(int) {}
    // Views whose data-record tag holds the deleted record get 0.
    static void clearDataRecordTagOfDeleted(int, int) {}
    // Views showing the recipe select and load the record of that name.
    static void selectDataRecordInViews(int, const QString &) {}
};

#endif
