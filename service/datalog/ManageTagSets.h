#ifndef MANAGETAGSETS_H
#define MANAGETAGSETS_H

#include <QList>
#include <QMutex>

// The tags that screen items register because they display them: pie
// charts, trends, XY curves, recipes and recipe texts. Each set keeps an id
// once. Screen items add from the GUI thread while the read path and the
// text references ask from others, so every set sits behind one lock.
class ManageTagSets
{
public:
    enum Kind { Pie, Trend, Xy, Recipe, RecipeText, KindCount };

    // False when the id was already there (or is refused: -1 for XY curves).
    bool add(Kind kind, int tagId);
    bool contains(Kind kind, int tagId) const;
    QList<int> tags(Kind kind) const;

private:
    mutable QMutex m_lock;
    QList<int> m_sets[KindCount];
};

#endif
