#ifndef ALARMQUERYVIEW_H
#define ALARMQUERYVIEW_H

#include "QSSWidget.h"

#include <QPointer>

class QGroupBox;
class QSqlQueryModel;
class QSSLineEdit;
class QSSPushButton;
class QSSTableView;
class QSSTextBrowser;

// The servo alarm lookup: a code typed (with a leading "E") or delivered by
// a tag is looked up in the project's "alarmtable.db", in the table of the
// language in use, and shown with its name, its row and its solution.
class AlarmQueryView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(QPalette palette READ palette WRITE setViewPalette)
    Q_PROPERTY(QPalette tablePalette READ tablePalette WRITE setTablePalette)
    Q_PROPERTY(QPalette tableHeaderPalette READ tableHeaderPalette WRITE setTableHeaderPalette)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)
    Q_PROPERTY(int displayMode READ displayMode WRITE setDisplayMode)
    Q_PROPERTY(QString alarmDeviceType READ alarmDeviceType WRITE setAlarmDeviceType)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

public:
    static constexpr const char *kConnectionName = "connection-servoalarmtable";

    explicit AlarmQueryView(QWidget *parent = nullptr);
    ~AlarmQueryView() override;

    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    void setViewPalette(const QPalette &palette);
    QPalette tablePalette() const;
    void setTablePalette(const QPalette &palette);
    QPalette tableHeaderPalette() const;
    void setTableHeaderPalette(const QPalette &palette);
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet) { m_styleSheet = sheet; }
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    QString alarmDeviceType() const { return m_alarmDeviceType; }
    void setAlarmDeviceType(const QString &type) { m_alarmDeviceType = type; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    QString tableName() const { return m_tableName; }
    QString code() const { return m_code; }
    QSSLineEdit *codeEdit() const { return m_codeEdit; }
    QSSLineEdit *nameEdit() const { return m_nameEdit; }
    QSSPushButton *searchButton() const { return m_searchButton; }
    QGroupBox *codeBox() const { return m_codeBox; }
    QGroupBox *nameBox() const { return m_nameBox; }
    QSSTableView *table() const { return m_table; }
    QSqlQueryModel *resultModel() const { return m_model; }
    // The solution box of the last search (null when it had no solution).
    QSSTextBrowser *solutionBox() const;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId);
    void slot_textChanged(const QString &text);
    void slot_btnClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void chooseTable();
    void retranslate();
    void setHeaders();
    // Looks the code up; fills the table (and the solution box) when asked. Gives the error name.
    QString query(const QString &code, bool withTable);

    QSSLineEdit *m_codeEdit;
    QSSLineEdit *m_nameEdit;
    QGroupBox *m_codeBox;
    QGroupBox *m_nameBox;
    QSSPushButton *m_searchButton;
    QSSTableView *m_table;
    QSqlQueryModel *m_model;
    QPointer<QSSTextBrowser> m_solution;
    int m_tagId = -1;
    QString m_styleSheet;
    int m_displayMode = 0;
    QString m_alarmDeviceType;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString m_code;
    QString m_tableName;
};

#endif
