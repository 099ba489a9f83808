#ifndef DATAVIEW_H
#define DATAVIEW_H

#include "QSSWidget.h"

#include <QBitArray>
#include <QDateTime>
#include <QMap>
#include <QPalette>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVector>
#include <QTimer>

class CalendarLineEdit;
class DataLogPageModel;
class QGroupBox;
class QSSLabel;
class QSSLineEdit;
class QSSPushButton;
class RecordComboBox;
class RecordTableView;

// The data-log view: the operator picks one of the project's data logs, gets
// its oldest-to-newest range proposed, pages through the rows in a range and
// can hand the range to the printer server. Everything runs in the GUI
// thread on the log's reading connection.
class DataView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int datalogId READ datalogId WRITE setDatalogId)
    Q_PROPERTY(int rowsPerPage READ rowsPerPage WRITE setRowsPerPage)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(QPalette palette READ viewPalette WRITE setViewPalette)
    Q_PROPERTY(QPalette tablePalette READ tablePalette WRITE setTablePalette)
    Q_PROPERTY(QPalette tableHeaderPalette READ tableHeaderPalette WRITE setTableHeaderPalette)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)
    Q_PROPERTY(QBitArray buttonStatus READ buttonStatus WRITE setButtonStatus)

public:
    enum Button { Go, Update, Prev, Next, Print, ButtonCount };

    explicit DataView(QWidget *parent = nullptr);
    ~DataView() override;

    int datalogId() const { return m_datalogId; }
    void setDatalogId(int id) { m_datalogId = id; }
    int rowsPerPage() const { return m_rowsPerPage; }
    void setRowsPerPage(int rows) { m_rowsPerPage = qMax(1, rows); }
    bool display() const { return m_display; }
    void setDisplay(bool on);
    QPalette viewPalette() const { return m_palette; }
    void setViewPalette(const QPalette &palette);
    QPalette tablePalette() const;
    void setTablePalette(const QPalette &palette);
    QPalette tableHeaderPalette() const;
    void setTableHeaderPalette(const QPalette &palette);
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet);
    QBitArray buttonStatus() const { return m_buttonStatus; }
    void setButtonStatus(const QBitArray &bits);

    // Told by the main window: the log database exists now; a log was cleared.
    void dataLogDBCreated();
    void dataLogCleared(int logId);
    void loadLogList(bool force);

    RecordComboBox *selector() const { return m_selector; }
    CalendarLineEdit *startEdit() const { return m_startEdit; }
    CalendarLineEdit *endEdit() const { return m_endEdit; }
    QSSPushButton *button(Button which) const { return m_buttons[which]; }
    RecordTableView *table() const { return m_table; }
    QSSLineEdit *statusLine() const { return m_status; }
    int currentPage() const { return m_currentPage; }
    QString rangeStart() const { return m_rangeStart; }
    QString rangeEnd() const { return m_rangeEnd; }

    // "y-M-d h:m:s", each part a number; invalid otherwise.
    static QDateTime parseDateTime(const QString &text);

public slots:
    void slot_print();

protected:
    // The reading connection of the log database; tests give their own file.
    virtual QSqlDatabase logDatabase() const;
    void changeEvent(QEvent *event) override;

private slots:
    void slot_updateTime(const QString &dateTime);
    void slot_selectionChanged(int row);
    void slot_DateTimeChanged();
    void slot_realtimeSearch();
    void slot_navigateNext();
    void slot_navigatePrev();
    void slot_updateInfo();
    void slot_initTimeout();

private:
    struct LogInfo
    {
        QString name;
        int lineCount = 0;
        int maxCount = 0;
        int currPos = 0;
    };

    bool queryPage(const QString &start, const QString &end, int row, bool turningBack = false);
    void search(const QDateTime &start, const QDateTime &end);
    QString slotDateTime(const QString &table, int slot) const;
    void showStatus(const QString &text);
    void dropTableModel();
    void preparePageQuery(const QSqlDatabase &db, const QString &table);
    void fitColumns();
    void retranslate();
    QList<QWidget *> children_() const;

    QGroupBox *m_group;
    RecordComboBox *m_selector;
    QSSLabel *m_startLabel;
    QSSLabel *m_endLabel;
    CalendarLineEdit *m_startEdit;
    CalendarLineEdit *m_endEdit;
    QSSPushButton *m_buttons[ButtonCount];
    RecordTableView *m_table;
    QSSLineEdit *m_status;
    QTimer m_timer;
    QMap<int, LogInfo> m_logInfoById;
    QMap<int, int> m_logIdByRow;
    int m_datalogId = -1;
    int m_rowsPerPage = 100;
    bool m_display = false;
    bool m_restoringLog = false;
    int m_currentPage = 0;
    QString m_rangeStart;
    QString m_rangeEnd;
    QPalette m_palette;
    QString m_styleSheet;
    QBitArray m_buttonStatus;
    // The page statement, prepared once per log table and connection.
    QSqlQuery m_pageQuery;
    QString m_pageTable;
    bool m_pageKeyed = false;   // the table has the rows' UTC key (RecordTime)
    // The shown page's rows; owned by the view, shown by the table.
    DataLogPageModel *m_pageModel = nullptr;
    // Where each page visited in the current search starts (after this
    // DateTime and RowCount); index 0 unused.
    QVector<QPair<QString, qint64>> m_pageKeys;
    QString m_pageSearch;
};

#endif
