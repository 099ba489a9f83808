#ifndef CUSTOMCOMBOBOX_H
#define CUSTOMCOMBOBOX_H

#include "CustomDialog.h"
#include "QSSComboBox.h"

#include <QtGui/QPalette>
#include <QtCore/QPointer>


// The data-record selector of a recipe view: the usual drop-down, or, when
// the view's "DropDownMode" is false, a list dialog over the view.
class CustomComboBox : public QSSComboBox
{
    Q_OBJECT

public:
    explicit CustomComboBox(QWidget *parent = nullptr);
    ~CustomComboBox() override;

    void showCustomDialog();
    void refreshCustomDialog();
    void setPopupPalette(const QPalette &palette) { m_palette = palette; }
    void setAlternatingRows(bool on) { m_alternating = on; }
    CustomDialog *customDialog() const { return m_dialog; }

    // Where the dialog goes: the view's rectangle, or listWidth x listHeight
    // centred on it (cut to the view where it is larger).
    static QRect dialogRect(const QRect &view, bool followSize, int listWidth, int listHeight);

public slots:
    void updateDialogIndex(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QStringList texts() const;

    QPointer<CustomDialog> m_dialog;
    bool m_indexConnected = false;
    bool m_alternating = false;
    QPalette m_palette;
};

#endif
