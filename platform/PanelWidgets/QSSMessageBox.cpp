/*
 * Builds the whole box in its constructor: an optional picture beside the wrapped text, with the
 * button row below. The button box's accepted and rejected signals end the dialog through accept()
 * and reject(), which give exec() its result.
 */
#include "QSSMessageBox.h"

#include "QSSLabel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QStyle::StandardPixmap pixmapOf(int icon)
{
    switch (icon) {
    case QSSMessageBox::Information:
        return QStyle::SP_MessageBoxInformation;
    case QSSMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QSSMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    // Warning (2) lands here, and so does a number outside the enum, such as 7.
    default:
        return QStyle::SP_MessageBoxWarning;
    }
}

} // namespace

QSSMessageBox::QSSMessageBox(int icon, const QString &title, const QString &text, QWidget *parent)
    : QSSDialog(parent)
    , m_icon(icon)
    , m_text(new QSSLabel(text, this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok, this))
{
    setTitle(title);
    setModal(true);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    if (icon != NoIcon) {
        auto *picture = new QLabel(this);
        picture->setPixmap(style()->standardIcon(pixmapOf(icon), nullptr, this).pixmap(32, 32));
        body->addWidget(picture, 0, Qt::AlignTop);
    }
    // The label wraps its words, so without a minimum width the layout could squeeze it into a
    // narrow, tall column.
    m_text->setMinimumWidth(240);
    body->addWidget(m_text, 1);
    contentLayout()->addLayout(body, 1);

    // The button box began with OK alone; Cancel has the reject role, so pressing it emits
    // rejected.
    if (icon == Question)
        m_buttons->addButton(QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    contentLayout()->addWidget(m_buttons);
}

QString QSSMessageBox::text() const
{
    return m_text->text();
}
