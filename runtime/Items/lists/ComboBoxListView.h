#ifndef COMBOBOXLISTVIEW_H
#define COMBOBOXLISTVIEW_H

#include "QSSListWidget.h"

#include <QPointer>
#include <QStringList>

class SymbolicIOField;

// The drop-down list all text-list fields share: a pop-up that a press,
// drag and release scrolls and a tap on one row commits to the field that
// opened it. The field is held weakly: when it goes, the list hides.
class ComboBoxListView : public QSSListWidget
{
    Q_OBJECT

public:
    explicit ComboBoxListView(QWidget *parent = nullptr);

    SymbolicIOField *owner() const;
    void setOwner(SymbolicIOField *owner);
    // Fills the rows, scrolled to the top; rows that already hold `entries`
    // stay as they are (a field reopening its list rebuilds nothing).
    void setEntries(const QStringList &entries);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void commit(int row);

    QPointer<SymbolicIOField> m_owner;
    QStringList m_entries;
    int m_rowBeforePress = 0;
    int m_pressedRow = 0;
    int m_pressY = 0;
    int m_pressScroll = 0;
    bool m_pressed = false;
};

#endif
