#ifndef OPERATIONRECORDVIEW_H
#define OPERATIONRECORDVIEW_H

#include "QSSWidget.h"

#include <QBitArray>
#include <QDateTime>
#include <QPalette>
#include <QTimer>

class CalendarLineEdit;
class OperationRecordTable;
class QSqlQueryModel;
class QSSLabel;
class QSSPushButton;

// The operation-record view: the records of the audit ring between a start
// and an end date-time, searched with the "Search" button, or, with the
// search row hidden, refreshed every second (the last 24 hours, or
// everything since the view was made) when the ring has moved. It reads the
// ring on a connection of its own in the GUI thread; the writer thread keeps
// its own.
class OperationRecordView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int authorizationId READ authorizationId WRITE setAuthorizationId)
    Q_PROPERTY(bool authorizeVisible READ authorizeVisible WRITE setAuthorizeVisible)
    Q_PROPERTY(QByteArray tableFont READ tableFont WRITE setTableFont)
    Q_PROPERTY(QPalette tablePalette READ tablePalette WRITE setTablePalette)
    Q_PROPERTY(QPalette tableHeaderPalette READ tableHeaderPalette WRITE setTableHeaderPalette)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)
    Q_PROPERTY(QBitArray columnStatus READ columnStatus WRITE setColumnStatus)
    Q_PROPERTY(QByteArray columnWidths READ columnWidths WRITE setColumnWidths)
    Q_PROPERTY(bool isOrder READ isOrder WRITE setIsOrder)
    Q_PROPERTY(bool isTransparent READ isTransparent WRITE setIsTransparent)
    Q_PROPERTY(bool isHideFindOptions READ isHideFindOptions WRITE setIsHideFindOptions)
    Q_PROPERTY(bool isPreviousDay READ isPreviousDay WRITE setIsPreviousDay)
    Q_PROPERTY(bool searchRecordEnabled READ searchRecordEnabled WRITE setSearchRecordEnabled)

public:
    static constexpr int kColumns = 5;
    static constexpr int kBusyTimeoutMs = 2000;
    static constexpr const char *kConnection = "OperationRecordView";

    explicit OperationRecordView(QWidget *parent = nullptr);
    ~OperationRecordView() override;

    // Runs the query for the stored range (also after the record was cleared).
    void queryRecords();
    // The 250 ms tick's poll hooks: the selected row's scrolling text.
    bool isUpdateEnabled() const { return true; }
    void updateTable();

    int authorizationId() const { return m_authorizationId; }
    void setAuthorizationId(int id) { m_authorizationId = id; }
    bool authorizeVisible() const { return m_authorizeVisible; }
    void setAuthorizeVisible(bool on) { m_authorizeVisible = on; }
    QByteArray tableFont() const { return m_tableFont; }
    void setTableFont(const QByteArray &fonts);
    QPalette tablePalette() const;
    void setTablePalette(const QPalette &palette);
    QPalette tableHeaderPalette() const;
    void setTableHeaderPalette(const QPalette &palette);
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet);
    QBitArray columnStatus() const { return m_columnStatus; }
    void setColumnStatus(const QBitArray &bits);
    QByteArray columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QByteArray &bytes);
    bool isOrder() const { return m_isOrder; }
    void setIsOrder(bool on) { m_isOrder = on; }
    bool isTransparent() const { return m_isTransparent; }
    void setIsTransparent(bool on);
    bool isHideFindOptions() const { return m_isHideFindOptions; }
    void setIsHideFindOptions(bool on);
    bool isPreviousDay() const { return m_isPreviousDay; }
    void setIsPreviousDay(bool on) { m_isPreviousDay = on; }
    bool searchRecordEnabled() const { return m_searchRecordEnabled; }
    void setSearchRecordEnabled(bool on) { m_searchRecordEnabled = on; }

    CalendarLineEdit *startEdit() const { return m_startEdit; }
    CalendarLineEdit *endEdit() const { return m_endEdit; }
    QSSPushButton *searchButton() const { return m_searchButton; }
    OperationRecordTable *table() const { return m_table; }
    QSqlQueryModel *model() const { return m_model; }
    QString startText() const { return m_startText; }
    QString endText() const { return m_endText; }
    int queryCount() const { return m_queries; }

    // A "yyyy-MM-dd hh:mm:ss" text (seconds optional) as the view reads it; invalid when it does not parse.
    static QDateTime parseDateTime(const QString &text);

public slots:
    void slot_DateTimeChanged();
    void slot_timeout();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool granted(bool offerLogon) const;
    void applyColumnStatus();
    void applyColumnWidths();
    void retranslate();
    QFont fontForLanguage() const;

    QSSLabel *m_startLabel = nullptr;
    CalendarLineEdit *m_startEdit = nullptr;
    QSSLabel *m_endLabel = nullptr;
    CalendarLineEdit *m_endEdit = nullptr;
    QSSPushButton *m_searchButton = nullptr;
    OperationRecordTable *m_table = nullptr;
    QSqlQueryModel *m_model;
    QTimer m_timer;
    QString m_startText;
    QString m_endText;
    QString m_referenceText;
    int m_authorizationId = -1;
    bool m_authorizeVisible = false;
    QByteArray m_tableFont;
    QString m_styleSheet;
    QBitArray m_columnStatus;
    QByteArray m_columnWidths;
    int m_widths[kColumns] = { 100, 200, 100, 100, 200 };
    bool m_isOrder = true;
    bool m_isTransparent = false;
    bool m_isHideFindOptions = false;
    bool m_isPreviousDay = false;
    bool m_searchRecordEnabled = true;
    bool m_headersSet = false;
    int m_lastPosition = -1;
    int m_queries = 0;
};

#endif
