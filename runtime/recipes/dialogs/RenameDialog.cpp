/*
 * Asks for a record's new name next to its fixed number. The constructor fills the form and has
 * the shared frame add the buttons; OK goes through slot_buttonOk(), which accepts only a name
 * that is more than spaces. Nothing is stored here: the caller takes the name from text() after
 * accept.
 */
#include "RenameDialog.h"

#include "RecipeDialogFrame.h"
#include "ShowTooltips.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

RenameDialog::RenameDialog(const QString &title, int dataRecordId, QWidget *parent)
    : QSSDialog(parent)
    , m_dataRecordId(dataRecordId)
    , m_name(new QLineEdit(this))
{
    auto *body = new QFormLayout;
    auto *number = new QLineEdit(QString::number(m_dataRecordId), this);
    number->setObjectName(QStringLiteral("number"));
    // The number only identifies the record; disabled, it can neither be edited nor take the focus
    // from the name.
    number->setEnabled(false);
    number->setMinimumHeight(32);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMinimumHeight(32);
    m_name->setMaxLength(40);
    // Refuses the excluded characters as they are typed, but an emptied field remains possible.
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^&<>'\"]{1,40}")), m_name));
    body->addRow(new QLabel(tr("Number:"), this), number);
    body->addRow(new QLabel(tr("Name:"), this), m_name);
    QPushButton *ok = RecipeDialogFrame::build(this, title, body);
    connect(ok, &QPushButton::clicked, this, &RenameDialog::slot_buttonOk);
    m_name->setFocus();
}

QString RenameDialog::text() const
{
    return m_name->text();
}

void RenameDialog::slot_buttonOk()
{
    // Trimming is for this test only: " A " passes and text() still returns it with its spaces.
    if (m_name->text().trimmed().isEmpty()) {
        m_name->setFocus();
        // OK stays without a record: the operator is told why.
        showTooltips(m_name, tr("Please enter a name: it must not be empty."));
        return;
    }
    accept();
}
