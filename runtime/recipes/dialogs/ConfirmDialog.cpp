/*
 * Shows a question in the frame shared by the recipe dialogs. The frame already connects Cancel to
 * reject, so only OK needs connecting here, straight to accept.
 */
#include "ConfirmDialog.h"

#include "RecipeDialogFrame.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

ConfirmDialog::ConfirmDialog(const QString &question, QWidget *parent)
    : QSSDialog(parent)
{
    auto *body = new QVBoxLayout;
    auto *label = new QLabel(question, this);
    label->setObjectName(QStringLiteral("question"));
    body->addWidget(label);
    QPushButton *ok = RecipeDialogFrame::build(this, tr("Confirm"), body);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
