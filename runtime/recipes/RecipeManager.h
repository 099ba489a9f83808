#ifndef RECIPEMANAGER_H
#define RECIPEMANAGER_H

#include <QObject>
#include <QStringList>
#include <QVariant>

// Stand-in for the recipe manager until recipes are built: loadRecipes()
// finds no recipe, so instance() stays null.
class RecipeManager : public QObject
{
    Q_OBJECT

public:
    static void loadRecipes() {}
    static RecipeManager *instance() { return nullptr; }
    // The names of a recipe's data records (a string list); none yet.
    static QVariant allDataRecordNames(int) { return QVariant(QStringList()); }

public slots:
    void slot_tagValueChanged(int, int) {}
};

#endif
