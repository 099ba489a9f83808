#ifndef WORDBUTTON_H
#define WORDBUTTON_H

#include "BitButton.h"

// A button that shows a word tag through the word lamp's states and, on
// release, adds to it, subtracts from it, steps it through the values of its
// states (wrapping or not) or sets it to a constant (writeTagMode 0 to 6).
// The step or constant is inDeValue, or the value of inDeValueTagId.
class WordButton : public BitButton
{
    Q_OBJECT
    Q_PROPERTY(int inDeValueTagId READ inDeValueTagId WRITE setInDeValueTagId)
    Q_PROPERTY(int inDeValue READ inDeValue WRITE setInDeValue)

public:
    enum WordMode { Add = 0, Subtract = 1, NextWrapping = 2, PreviousWrapping = 3, Next = 4, Previous = 5, Constant = 6 };

    explicit WordButton(QGraphicsItem *parent = nullptr);

    int inDeValueTagId() const { return m_inDeValueTagId; }
    void setInDeValueTagId(int id) { m_inDeValueTagId = id; }
    int inDeValue() const { return m_inDeValue; }
    void setInDeValue(int value) { m_inDeValue = value; }

    int type() const override { return ItemType::user(ItemType::WordButton); }

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;

protected:
    void performWrite(Phase phase) override;

private:
    // The state the mode steps to from the current one; -1: none.
    int steppedIndex(int mode) const;

    int m_inDeValueTagId = -1;
    int m_inDeValue = 1;
};

#endif
