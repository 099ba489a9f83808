#ifndef FLOWVIEW_H
#define FLOWVIEW_H

#include "QSSWidget.h"

#include <QMap>

class DiagramView;
class QButtonGroup;
class QBoxLayout;
class QHBoxLayout;
class QSSLineEdit;
class QSSPushButton;
class QVBoxLayout;

// The flow-diagram editor of a screen (class id 42): a toolbar (new, open,
// save, delete, the two-character index of the selected step), one
// checkable picture button per entry of a graphic list (in the toolbar row,
// or in a column left of the diagram when `isHorizonal` is false; set it
// before `graphListId`) and the diagram. A tapped picture is the tool of the
// next press on the diagram.
class FlowView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(bool isHorizonal READ isHorizonal WRITE setIsHorizonal)
    Q_PROPERTY(int graphListId READ graphListId WRITE setGraphListId)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)

public:
    explicit FlowView(QWidget *parent = nullptr);

    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    bool isHorizonal() const { return m_isHorizonal; }
    void setIsHorizonal(bool horizontal);
    int graphListId() const { return m_graphListId; }
    void setGraphListId(int id);
    bool display() const { return m_display; }
    void setDisplay(bool on) { m_display = on; }
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet);

    // The picture file of a list entry's id; empty for an unknown id.
    QString pictureName(int id) const { return m_pictures.value(id); }

    DiagramView *diagram() const { return m_diagram; }
    QButtonGroup *pictureButtons() const { return m_group; }
    QSSLineEdit *indexField() const { return m_index; }

signals:
    void itemTextChanged(const QString &text);

public slots:
    void slot_textChanged();
    void slot_itemInserted(int id);
    void slot_SelectedChanged(const QString &text);

private:
    QSSPushButton *toolButton(const QString &objectName, const QString &icon, const QString &text, int key);
    void makeColumnLayout();

    QVBoxLayout *m_main;
    QHBoxLayout *m_toolbar;
    QHBoxLayout *m_columnRow = nullptr;
    QVBoxLayout *m_column = nullptr;
    QButtonGroup *m_group;
    QSSLineEdit *m_index;
    DiagramView *m_diagram;
    QMap<int, QString> m_pictures;
    QString m_styleSheet;
    int m_tagId = -1;
    int m_graphListId = -1;
    bool m_isHorizonal = true;
    bool m_display = false;
};

#endif
