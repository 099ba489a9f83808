#ifndef FAKEMAINWINDOW_H
#define FAKEMAINWINDOW_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// The runtime program's main window as the service sees it: the signals the
// service listens to and the slots it reports to, recording what arrives.
class FakeMainWindow : public QObject
{
    Q_OBJECT

public:
    struct ValueReport
    {
        int tagId;
        int state;
        QVariant value;
    };

    QVector<ValueReport> values;
    QList<QPair<int, int>> alarms;
    QList<int> systemAlarms;
    QStringList systemAlarmTexts;

    // The last report of a tag; tagId -1 when none came.
    ValueReport last(int tagId) const;
    bool hasValue(int tagId, const QVariant &value) const;
    bool hasReport(int tagId, int state, const QVariant &value) const;
    void clear();

signals:
    void setBindPagesOfPageId(const int &pageId, const QVector<int> &pages);
    void screenChanged(int pageId, bool popup);
    void popupAboutToShow(int pageId, bool popup);
    void popupAboutToHide(int pageId, bool popup);

public slots:
    void slot_tagValueChanged(int tagId, int state, const QVariant value, const QByteArray raw);
    void slot_arrayTagValueChanged(int tagId, const QVariant value, bool isUpdateFromPLC);
    void slot_alarmStateChanged(int id, int state);
    void slot_systemAlarmActivated(int id, const QString &connectName, const QString &content);
    void slot_tagErrorType(int tagId, int errorKind);
};

// The alarm manager: the service only hands it to the data-log thread.
class FakeAlarmManager : public QObject
{
    Q_OBJECT

public slots:
    void slot_logDatabaseCreated(int, bool) {}
};

#endif
