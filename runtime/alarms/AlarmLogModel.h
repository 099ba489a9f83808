#ifndef ALARMLOGMODEL_H
#define ALARMLOGMODEL_H

#include <QPointer>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;

// The folded rows of an alarm log (counts per alarm or occurrences): one item
// per row in column 0 carrying the columns as roles 32 + position.
class AlarmAgentLogModel : public QStandardItemModel
{
    Q_OBJECT

public:
    AlarmAgentLogModel() = default;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// One alarm log read back for a history view: pages of 256 rows or one day,
// optionally in a date-time window, restricted to classes, a grade and a
// group, or folded into counts per alarm or occurrences. Reads through the
// logging thread's reader connection; every outside value reaches SQL as a
// number or a date the model formats itself.
class AlarmLogModel : public QSqlQueryModel
{
    Q_OBJECT
    Q_PROPERTY(int alarmMode MEMBER m_alarmMode)
    Q_PROPERTY(QStringList alarmClasses READ alarmClasses WRITE setAlarmClasses)
    Q_PROPERTY(int alarmSortMode MEMBER m_alarmSortMode)
    Q_PROPERTY(int alarmLogId MEMBER m_alarmLogId)

public:
    static constexpr int kPageRows = 256;
    static const char *const kColumns;
    enum Position { Text = 0, ClassId, Number, Time, Date, State, GroupId, ConnectName, Category, GradeId };
    enum FoldRole { CountRole = 42, StartRole = 43, EndRole = 44 };

    struct RingState
    {
        int lineCount = 0;
        int maxCount = 0;
        int currPos = 0;
    };

    explicit AlarmLogModel(QObject *parent = nullptr);
    ~AlarmLogModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QStringList alarmClasses() const { return m_alarmClasses; }
    void setAlarmClasses(const QStringList &classes);
    QString classCondition() const { return m_classCondition; }
    int alarmSortMode() const { return m_alarmSortMode; }

    // The view attaches itself; the model refreshes only while it is shown.
    void setView(QObject *view) { m_view = view; }
    void setViewShown(bool shown) { m_viewShown = shown; }
    bool init();
    void setAccordingDay(bool on) { m_accordingDay = on; }
    bool accordingDay() const { return m_accordingDay; }
    void setDisplayLeaveAlarm(bool on) { m_displayLeaveAlarm = on; }
    void setFilterStart(const QString &start) { m_filterStart = start; }
    void setFilterEnd(const QString &end) { m_filterEnd = end; }
    void setFilterMode(bool on);
    bool filterMode() const { return m_filterMode; }
    void setGradeFilter(const QVariant &value);
    void setGroupFilter(const QVariant &value);
    bool isAgentMode() const;
    QAbstractItemModel *activeModel();
    int activeRowCount() const;
    QVariant cellData(int row, int position) const;
    int pageOffset() const { return m_pageOffset; }

    void setTotalNumTagValue(int tagId);
    void writeDateTimeToTag(int tagId, int row);
    void writeClassToTag(int tagId, int row);
    void writeTextToTag(int tagId, int row);
    void writeNumberToTag(int tagId, int row);
    QString infoText(int row) const;
    void writeToTag(int tagId, const QVariant &value) const;

    int doSelect();
    int doSelect_filterAlarmLog();
    // The grade and group restriction of a statement (unions stay unrestricted).
    QString addGradeGroupCondition(const QString &statement) const;
    // The last statement handed to the page (for diagnostics and tests).
    QString lastStatement() const { return m_lastStatement; }

    static QString resolveLogText(const QString &stored);
    // Display answers from a row's values by position.
    static QVariant displayValue(int position, const QVariant &value, int classId, int state);
    static QVariant backgroundValue(int classId, int state);

signals:
    void enabledPreviousButton(bool enabled);
    void enabledNextButton(bool enabled);
    void enableUpdate();

public slots:
    bool slot_updateModel(bool isResetPage = false, bool mustUpdat = false);
    void slot_viewPrevios();
    void slot_viewNext();
    void slot_updateModelAccordingDay(bool isResetPage = false, bool mustUpdat = false);
    void slot_viewPreviosAccordingDay();
    void slot_viewNextAccordingDay();
    void clearAlarmDataBase(int ret);

private:
    QSqlDatabase database() const;
    QString table() const;
    RingState ringState() const;
    QString shownDay() const;
    // The shown day's rows: keyed rows by their instant, older rows by their date text.
    QString shownDayCondition() const;
    static QString shownColumns();
    static QString newestFirst();
    int countDays(const char *comparison) const;
    void setPage(const QString &statement);
    void selectPlainPage(const RingState &ring);
    void selectDayPage(const RingState &ring);
    void selectCounts(const RingState &ring);
    void selectOccurrences(const RingState &ring);
    int firstSlot(const QString &sql) const;
    static void logFailure(const char *function, int line, const QSqlQuery &query);

    QStringList m_alarmClasses;
    QString m_classCondition = QStringLiteral("ClassId in ()");
    int m_alarmSortMode = 2;
    int m_alarmLogId = 0;
    int m_pageOffset = 0;
    int m_alarmMode = 0;
    bool m_accordingDay = false;
    bool m_displayLeaveAlarm = true;
    bool m_filterMode = false;
    QString m_filterStart;
    QString m_filterEnd;
    AlarmAgentLogModel *m_agentModel;
    int m_gradeFilter = -1;
    int m_groupFilter = -1;
    QPointer<QObject> m_view;
    bool m_viewShown = false;
    QString m_lastStatement;
};

#endif
