/*
 * Puts a combo box into the message box's input row and returns the id stored with the chosen
 * entry, not its row. The list starts empty, so loadDataToCombox has to run before the question is
 * asked.
 */
#include "ComboxMessage.h"

#include <QtCore/QDebug>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>

ComboxMessage::ComboxMessage(QWidget *parent, Qt::WindowFlags flags)
    : MessageDlg(parent, flags), m_choice(new QComboBox(this))
{
    makeInputRow()->addWidget(m_choice);
}

void ComboxMessage::loadDataToCombox(int kind)
{
    if (kind == Recipes) {
        loadRecipes();
    } else if (kind == Logs) {
        m_choice->clear();
        m_choice->addItem(tr("Datalog"), 0);
        m_choice->addItem(tr("AlarmLog"), 1);
        m_choice->addItem(tr("OperationRecord"), 2);
        m_choice->setCurrentIndex(0);
    }
}

void ComboxMessage::loadRecipes()
{
    m_choice->clear();
    // The project's database, opened by whoever runs the export in this thread.
    QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    // Ids start above 0, which keeps 0 free for "All Recipes".
    if (!query.exec(QStringLiteral("select Id,Name from RecipeList where Id > 0")))
        qWarning() << "Editor/ComboxMessage.cpp" << "loadDataToCombox" << __LINE__ << query.lastError().text();
    // Added even when the query failed, so the list still offers one entry.
    m_choice->addItem(tr("All Recipes"), 0);
    while (query.isActive() && query.next())
        m_choice->addItem(query.value(1).toString(), query.value(0).toInt());
    m_choice->setCurrentIndex(0);
}

int ComboxMessage::selectedId() const
{
    // An empty list has no current data and also gives 0.
    return m_choice->currentData().toInt();
}
