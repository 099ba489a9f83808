#ifndef COMBOXMESSAGE_H
#define COMBOXMESSAGE_H

#include "MessageDlg.h"

class QComboBox;

// A question box with a choice list beside its text: which recipe (all of
// them, or one of the project's recipe table) or which kind of log.
class ComboxMessage : public MessageDlg
{
    Q_OBJECT

public:
    enum Kind { Recipes = 0, Logs = 1 };

    explicit ComboxMessage(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Recipes: "All Recipes" (0), then each recipe of the default database
    // connection by its id; Logs: "Datalog" (0), "AlarmLog" (1),
    // "OperationRecord" (2). Any other kind leaves the list alone.
    void loadDataToCombox(int kind);
    // The id carried by the chosen entry.
    int selectedId() const;
    QComboBox *choiceBox() const { return m_choice; }

private:
    void loadRecipes();

    QComboBox *m_choice;
};

#endif
