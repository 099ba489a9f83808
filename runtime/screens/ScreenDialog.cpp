#include "ScreenDialog.h"

#include "ScreenView.h"

#include <QVBoxLayout>

ScreenDialog::ScreenDialog(QWidget *parent)
    : QSSDialog(parent)
    , m_view(new ScreenView(this))
{
    contentLayout()->addWidget(m_view);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    connect(m_view, &ScreenView::longClicked, this, &QDialog::accept);
}
