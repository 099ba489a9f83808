#ifndef WORDINDICATOR_H
#define WORDINDICATOR_H

#include "BitIndicator.h"

// A lamp that shows a word tag as the first of its states whose value or
// range holds the tag's value (state 0 when none does).
class WordIndicator : public BitIndicator
{
    Q_OBJECT

public:
    explicit WordIndicator(QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::user(ItemType::WordIndicator); }

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
};

#endif
