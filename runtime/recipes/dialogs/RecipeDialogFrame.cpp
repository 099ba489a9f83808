/*
 * Builds the common look of the recipe dialogs around a body layout handed in by the caller.
 * Cancel is wired here, while the OK button goes back unconnected so that each dialog decides what
 * must hold before it accepts.
 */
#include "RecipeDialogFrame.h"

#include "HMIMetaInfo.h"
#include "QSSDialog.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

QPushButton *RecipeDialogFrame::build(QSSDialog *dialog, const QString &title, QLayout *body)
{
    dialog->setWindowTitle(title);
    dialog->setTitle(title);
    // Changing window flags hides a widget that is already visible, so this belongs before the
    // dialog is shown.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont font;
    // The cast drops the fraction: a factor of 1.25 gives 22.5 and thus 22 pixels.
    font.setPixelSize(int(18 * HMIMetaInfo::wScaleFactor()));
    dialog->setFont(font);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(11, 1, 11, 11);
    content->setSpacing(6);
    content->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The content layout takes ownership of the body, which must therefore arrive without a parent
    // layout.
    content->addLayout(body);
    content->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *ok = new QPushButton(QCoreApplication::translate("QObject", "OK"), dialog);
    auto *cancel = new QPushButton(QCoreApplication::translate("QObject", "Cancel"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setMinimumSize(75, 32);
    cancel->setMinimumSize(75, 32);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    content->addLayout(buttons);
    dialog->contentLayout()->addLayout(content);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}
