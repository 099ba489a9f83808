#ifndef REMOTEDBVIEW_H
#define REMOTEDBVIEW_H

#include "QSSWidget.h"

class CalendarLineEdit;
class QSSLabel;
class QSSLineEdit;
class QSSPushButton;
class QSSTableView;
class RemoteDBManager;
class SQlDataManager;

// The remote-database view (class id 60): the rows of one table of the
// remote database whose DateTime lies between two chosen date-times, page
// by page. The table is named in the edit (or by the tag in `tagId`); only
// a table the server lists is read. Search counts and shows the first page;
// First, Prev, Next and Last page through. The rows come from the link's
// own thread (SQlDataManager): the view never waits on the server.
//
// The edit's text goes to the tag on Return or Search (with the item's
// right, and an operation record), not at every keystroke.
//
// While the link is down the table is empty and the page label says so;
// when it is back the last search runs again and the page shown before
// comes back (the last page, when there are fewer now).
class RemoteDBView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(bool ascending READ ascending WRITE setAscending)
    Q_PROPERTY(int rowsPerPage READ rowsPerPage WRITE setRowsPerPage)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)
    Q_PROPERTY(int authorizationId READ authorizationId WRITE setAuthorizationId)

public:
    enum Button { Search, First, Prev, Next, Last };

    explicit RemoteDBView(RemoteDBManager *manager, QWidget *parent = nullptr);

    RemoteDBManager *manager() const { return m_manager; }
    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    bool ascending() const;
    void setAscending(bool newestFirst);
    int rowsPerPage() const;
    void setRowsPerPage(int rows);
    bool display() const { return m_display; }
    void setDisplay(bool display) { m_display = display; }
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet) { m_styleSheet = sheet; }
    int authorizationId() const { return m_authorizationId; }
    void setAuthorizationId(int id) { m_authorizationId = id; }

    int currentPage() const { return m_currentPage; }
    int lastPage() const { return m_lastPage; }
    CalendarLineEdit *startEdit() const { return m_start; }
    CalendarLineEdit *endEdit() const { return m_end; }
    QSSLineEdit *nameEdit() const { return m_name; }
    QSSTableView *table() const { return m_table; }
    QSSLabel *pageLabel() const { return m_pageLabel; }
    QSSPushButton *button(Button which) const { return m_buttons[which]; }
    SQlDataManager *dataManager() const { return m_data; }

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId);
    void slot_btnClicked();
    void slot_textChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void search();
    void goToPage(int page);
    void updateLabel();
    void linkChanged(bool up);
    void writeNameTag();
    void retranslate();
    void fitDateBoxes();

    RemoteDBManager *m_manager;
    CalendarLineEdit *m_start;
    QSSLineEdit *m_name;
    CalendarLineEdit *m_end;
    QSSTableView *m_table;
    QSSLabel *m_pageLabel;
    QSSPushButton *m_buttons[5];
    SQlDataManager *m_data;
    int m_tagId = -1;
    bool m_display = true;
    QString m_styleSheet;
    int m_authorizationId = -1;
    int m_currentPage = 0;
    int m_lastPage = 0;
    bool m_linkDown = false;
    // The page to show again once the link is back and the rows are counted; -1: none.
    int m_pageToRestore = -1;
};

#endif
