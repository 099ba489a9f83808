/*
 * Replaces the message box's own buttons with three whose results are the Answer values. Accepting
 * gives 1 and rejecting 0, as QDialog numbers them, so Save and Stay need no code of their own
 * here.
 */
#include "UnsavedEditsQuestion.h"

#include <QDialogButtonBox>
#include <QPushButton>

UnsavedEditsQuestion::UnsavedEditsQuestion(const QString &program, const QString &stayText, QWidget *parent)
    : QSSMessageBox(Question, tr("Unsaved changes"), tr("The changes to %1 are not saved.").arg(program), parent)
    , m_save(nullptr)
    , m_discard(nullptr)
    , m_stay(nullptr)
{
    setObjectName(QStringLiteral("unsavedEditsQuestion"));
    QDialogButtonBox *box = buttonBox();
    box->clear();
    // The box accepts on Save and rejects on the answer that stays; Discard
    // is a third result of its own.
    m_save = box->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    m_discard = box->addButton(tr("Discard"), QDialogButtonBox::DestructiveRole);
    m_stay = box->addButton(stayText, QDialogButtonBox::RejectRole);
    m_save->setObjectName(QStringLiteral("save"));
    m_discard->setObjectName(QStringLiteral("discard"));
    m_stay->setObjectName(QStringLiteral("stay"));
    for (QPushButton *button : { m_save, m_discard, m_stay })
        button->setMinimumSize(75, 32);
    // Return pressed without choosing keeps the edits.
    m_stay->setDefault(true);
    // A button box signals neither accepted nor rejected for the destructive role, so the click
    // itself ends the dialog with 2.
    connect(m_discard, &QPushButton::clicked, this, [this] { done(Discard); });
}

QPushButton *UnsavedEditsQuestion::button(Answer answer) const
{
    switch (answer) {
    case Save:
        return m_save;
    case Discard:
        return m_discard;
    default:
        return m_stay;
    }
}
