#ifndef QSSDIALOG_H
#define QSSDIALOG_H

#include "PanelWidgetsGlobal.h"
#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The panel's dialog frame: frameless, a title bar (title label and close
// button) above a content layout, a drawn border. Dragging the title bar
// moves the dialog; Escape and the close button reject it.
class PANELWIDGETS_EXPORT QSSDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QSSDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setTitle(const QString &title);
    QString title() const;
    QLabel *titleLabel() const { return m_title; }
    QPushButton *closeButton() const { return m_close; }
    QVBoxLayout *contentLayout() const { return m_content; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_title;
    QPushButton *m_close;
    QVBoxLayout *m_content;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

#endif
