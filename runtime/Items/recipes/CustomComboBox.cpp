/*
 * Opens a list dialog in place of the combo box's drop-down, depending on a property of the parent
 * widget. A left press leads to showCustomDialog, which builds the dialog the first time, refills
 * it on later openings and runs it modally. A row accepted there comes back through
 * setCurrentIndex; the resulting currentIndexChanged runs updateDialogIndex, which emits activated
 * as a pick from the drop-down would.
 */
#include "CustomComboBox.h"

#include "CustomDialog.h"
#include "CustomStringListModel.h"
#include "DataRecordNameComboBoxModel.h"
#include "HMIMetaInfo.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>

namespace {

// The global rectangle of a widget that may live inside a scene's proxy.
QRect globalViewRect(QWidget *widget)
{
    QWidget *top = widget;
    // Only the widget embedded in the scene carries the proxy, so the climb stops there, or at the
    // topmost parent when there is none.
    while (top->parentWidget() && !top->graphicsProxyWidget())
        top = top->parentWidget();
    QGraphicsProxyWidget *proxy = top->graphicsProxyWidget();
    if (proxy && proxy->scene() && !proxy->scene()->views().isEmpty()) {
        // The scene's first view decides the position: widget to embedded top, to scene, to
        // viewport, to screen.
        QGraphicsView *view = proxy->scene()->views().first();
        const QPointF inTop = widget->mapTo(top, QPoint(0, 0));
        const QPoint inView = view->mapFromScene(proxy->mapToScene(inTop));
        return QRect(view->viewport()->mapToGlobal(inView), widget->size());
    }
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

CustomComboBox::CustomComboBox(QWidget *parent)
    : QSSComboBox(parent)
{
}

CustomComboBox::~CustomComboBox()
{
    // The dialog is a child of the main widget, not of this box, so it would outlive the box. If
    // the main widget has already deleted it, the QPointer is null and the delete does nothing.
    delete m_dialog.data();
}

QRect CustomComboBox::dialogRect(const QRect &view, bool followSize, int listWidth, int listHeight)
{
    if (followSize)
        return view;
    int w = listWidth;
    int h = listHeight;
    // A 200 x 100 list on a 400 x 300 view gives dx 100 and dy 100. A 500 wide list gives dx -50,
    // so it starts at the left edge and becomes 400 wide.
    int dx = (view.width() - w) / 2;
    int dy = (view.height() - h) / 2;
    if (dx < 1) {
        dx = 0;
        w = view.width();
    }
    if (dy < 1) {
        dy = 0;
        h = view.height();
    }
    return QRect(view.topLeft() + QPoint(dx, dy), QSize(w, h));
}

QStringList CustomComboBox::texts() const
{
    QStringList list;
    // With a model of another kind the cast yields null and the list stays empty.
    const auto *names = qobject_cast<const DataRecordNameComboBoxModel *>(model());
    for (int row = 0; names && row < names->count(); ++row)
        list << names->displayName(row);
    return list;
}

void CustomComboBox::mousePressEvent(QMouseEvent *event)
{
    QWidget *view = parentWidget();
    // An unset property reads as false, so the dialog is what a view without "DropDownMode" gets.
    if (event->button() == Qt::LeftButton && view && !view->property("DropDownMode").toBool()) {
        // Connected once, at the first press; a second connection would emit activated twice for
        // each change.
        if (!m_indexConnected) {
            m_indexConnected = true;
            connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &CustomComboBox::updateDialogIndex);
        }
        event->accept();
        showCustomDialog();
        return;
    }
    QSSComboBox::mousePressEvent(event);
}

void CustomComboBox::updateDialogIndex(int index)
{
    if (index == -1)
        return;
    // When currentIndexChanged led here the index is already current, so this changes nothing and
    // does not recurse.
    setCurrentIndex(index);
    emit activated(index);
}

void CustomComboBox::showCustomDialog()
{
    QWidget *view = parentWidget();
    if (!view || !qobject_cast<DataRecordNameComboBoxModel *>(model()))
        return;
    if (!m_dialog) {
        auto *strings = new CustomStringListModel;
        // The model is created without a parent; the dialog's constructor takes it over.
        strings->setStringList(texts());
        // A popup of the main window: placed where asked, a tap outside closes it.
        m_dialog = new CustomDialog(strings, HMIMetaInfo::mainWidget());
        const QRect where = dialogRect(globalViewRect(view), view->property("FollowSize").toBool(),
                                       view->property("listWidth").toInt(), view->property("listHeight").toInt());
        m_dialog->move(where.topLeft());
        m_dialog->setFixedSize(where.size());
        connect(m_dialog.data(), &CustomDialog::currentIndexChanged, this, &QComboBox::setCurrentIndex);
    } else {
        m_dialog->setStringList(texts());
    }
    m_dialog->setListFont(view->font());
    m_dialog->setListPalette(m_palette, m_alternating);
    if (currentIndex() != -1)
        m_dialog->setCurrentRow(currentIndex());
    m_dialog->exec();
}

void CustomComboBox::refreshCustomDialog()
{
    // Before the first opening there is no dialog to refill, and showCustomDialog reads the texts
    // afresh each time.
    if (m_dialog && qobject_cast<DataRecordNameComboBoxModel *>(model()))
        m_dialog->setStringList(texts());
}
