#ifndef LOGONFORM_H
#define LOGONFORM_H

#include "HMIMetaInfo.h"
#include "QSSDialog.h"
#include "QSSPushButton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

// The frame both logon dialogs share: a form above a row of OK and Cancel,
// in the scaled font; returns the form for the dialog's rows.
inline QFormLayout *buildLogonForm(QSSDialog *dialog, QSSPushButton *ok, QSSPushButton *cancel)
{
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont font = dialog->font();
    font.setPixelSize(qMax(1, int(18 * HMIMetaInfo::wScaleFactor())));
    dialog->setFont(font);
    QVBoxLayout *layout = dialog->contentLayout();
    layout->setContentsMargins(11, 1, 11, 11);
    layout->setSpacing(6);
    layout->addItem(new QSpacerItem(10, 10));
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ok->setMinimumSize(75, 32);
    ok->setAutoDefault(true);
    cancel->setMinimumSize(75, 32);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::pressed, dialog, &QDialog::reject);
    return form;
}

inline void sizeLogonDialog(QSSDialog *dialog)
{
    dialog->resize(QSize(240, 160).expandedTo(dialog->minimumSizeHint()));
}

#endif
