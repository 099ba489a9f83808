#ifndef USERVIEW_H
#define USERVIEW_H

#include "QSSTableView.h"

#include <QList>
#include <QPalette>

class QAbstractButton;

// The user editor: a table over the user model that shows only the rows the
// logged-on user may see. The corner button adds a user, or, after a row
// header was pressed, removes the current one; the "..." button of a
// password cell opens the edit dialog (UserDelegate, UserDialog). A press on
// the empty table while nobody is logged on offers the logon.
class UserView : public QSSTableView
{
    Q_OBJECT
    Q_PROPERTY(QPalette palette READ palette WRITE setViewPalette)
    Q_PROPERTY(QPalette tableHeaderPalette READ tableHeaderPalette WRITE setTableHeaderPalette)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setViewStyleSheet)

public:
    explicit UserView(QWidget *parent = nullptr);
    ~UserView() override;

    void updateView();
    // Every live editor follows a change of users, logons or rights.
    static void updateAllViews();

    bool deleteMode() const { return m_deleteMode; }
    QAbstractButton *cornerButton() const { return m_cornerButton; }
    void setViewPalette(const QPalette &palette);
    QPalette tableHeaderPalette() const;
    void setTableHeaderPalette(const QPalette &palette);
    void setViewStyleSheet(const QString &sheet);

public slots:
    void slot_sectionPressed(int logicalIndex);
    void slot_cornerBtnClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void retranslateHeaders();
    int userIdAt(int row) const;

    QAbstractButton *m_cornerButton = nullptr;
    bool m_deleteMode = false;
    static QList<UserView *> s_views;
};

#endif
