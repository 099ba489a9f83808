/*
 * Collects a search text and three options and passes them on in one signal, without searching
 * anything itself. The constructor builds the widgets once, and a language change only rewrites
 * their labels. Each edit of the text decides through verifyText whether Find can be pressed, and
 * a press reads the current state of all fields into findNext.
 */
#include "FindDialog.h"

#include "QSSCheckBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>

FindDialog::FindDialog(QWidget *parent, Qt::WindowFlags flags)
    : QSSDialog(parent, flags & ~Qt::WindowContextHelpButtonHint)
    , m_findWhat(new QSSLabel(this))
    , m_options(new QSSLabel(this))
    , m_text(new QSSLineEdit(this))
    , m_backward(new QSSCheckBox(this))
    , m_caseSensitive(new QSSCheckBox(this))
    , m_wholeWords(new QSSCheckBox(this))
    , m_find(new QSSPushButton(this))
    , m_cancel(new QSSPushButton(this))
{
    m_text->setObjectName(QStringLiteral("findText"));
    m_backward->setObjectName(QStringLiteral("backward"));
    m_caseSensitive->setObjectName(QStringLiteral("caseSensitive"));
    m_wholeWords->setObjectName(QStringLiteral("wholeWords"));
    m_find->setObjectName(QStringLiteral("find"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Searches go backward until the operator clears this box.
    m_backward->setChecked(true);
    // The field starts empty and textChanged has not fired yet, so the state verifyText would set
    // is given by hand.
    m_find->setEnabled(false);
    m_find->setDefault(true);

    auto *grid = new QGridLayout;
    grid->addWidget(m_findWhat, 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 4);
    grid->addWidget(m_find, 0, 5, 1, 2);
    grid->addWidget(m_options, 1, 0);
    grid->addWidget(m_backward, 1, 1);
    grid->addWidget(m_cancel, 1, 5, 1, 2);
    grid->addWidget(m_caseSensitive, 2, 1);
    grid->addWidget(m_wholeWords, 3, 1);
    auto *box = new QHBoxLayout;
    box->setContentsMargins(11, 1, 11, 11);
    box->setSpacing(6);
    box->addLayout(grid);
    contentLayout()->addLayout(box);

    connect(m_find, &QPushButton::clicked, this, &FindDialog::slot_findNext);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_text, &QLineEdit::textChanged, this, &FindDialog::verifyText);
    // Every label is filled in here, so this has to follow the creation of all the widgets.
    retranslate();
    m_text->selectAll();
}

QSize FindDialog::sizeHint() const
{
    return QSize(360, 140);
}

void FindDialog::retranslate()
{
    setTitle(tr("Find"));
    m_findWhat->setText(tr("Find what"));
    m_options->setText(tr("Options"));
    m_backward->setText(tr("Backward"));
    m_caseSensitive->setText(tr("CaseSensitive"));
    m_wholeWords->setText(tr("Whole Words"));
    m_find->setText(tr("Find"));
    // Cancel is looked up in the context of Qt's own button box, so it can use Qt's translation
    // instead of one from this class.
    m_cancel->setText(QCoreApplication::translate("QDialogButtonBox", "Cancel"));
}

void FindDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QSSDialog::changeEvent(event);
}

void FindDialog::showAndFocus()
{
    // Selecting the old text lets the first key typed replace it.
    m_text->setFocus();
    m_text->selectAll();
    show();
    activateWindow();
    raise();
}

void FindDialog::slot_findNext()
{
    emit findNext(m_text->text(), m_backward->isChecked(), m_caseSensitive->isChecked(), m_wholeWords->isChecked());
}

// Only an empty text disables Find; a single space is a valid search.
void FindDialog::verifyText(const QString &text)
{
    m_find->setEnabled(!text.isEmpty());
}
