/*
 * Asks for a record name and closes with accept only when the text holds more than spaces. The
 * constructor builds the field and lets the shared frame add the buttons; OK runs a check first,
 * and the caller reads the name through text().
 */
#include "InputDialog.h"

#include "RecipeDialogFrame.h"
#include "ShowTooltips.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

InputDialog::InputDialog(const QString &title, QWidget *parent)
    : QSSDialog(parent)
    , m_name(new QLineEdit(this))
{
    auto *body = new QHBoxLayout;
    body->addWidget(new QLabel(tr("Data record name:"), this));
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMinimumHeight(32);
    m_name->setMaxLength(40);
    // An empty field is still an unfinished match, so the operator can clear it; slot_buttonOk()
    // has to catch that case.
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^&<>'\"]{1,40}")), m_name));
    body->addWidget(m_name);
    QPushButton *ok = RecipeDialogFrame::build(this, title, body);
    connect(ok, &QPushButton::clicked, this, &InputDialog::slot_buttonOk);
    m_name->setFocus();
}

QString InputDialog::text() const
{
    return m_name->text();
}

void InputDialog::slot_buttonOk()
{
    // Three spaces satisfy the validator but trim to nothing, so they are refused here.
    if (m_name->text().trimmed().isEmpty()) {
        m_name->setFocus();
        // OK stays without a record: the operator is told why.
        showTooltips(m_name, tr("Please enter a name: it must not be empty."));
        return;
    }
    accept();
}
