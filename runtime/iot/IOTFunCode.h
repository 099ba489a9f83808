#ifndef IOTFUNCODE_H
#define IOTFUNCODE_H

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>

struct IOTPackage;

// Stand-in for the IoT command handler until the IoT link is built: it takes
// the module's commands and answers none.
class IOTFunCode : public QObject
{
    Q_OBJECT

public:
    static IOTFunCode *instance();
    static void releaseInstance();

    // The alarm reports handed over so far (until the link is built they go
    // nowhere else).
    QList<QByteArray> sentAlarmReports() const;
    // Asks the module to restart; counted until the link is built.
    void RebootIot();
    int rebootRequests() const;

public slots:
    void slot_HandlerCmd(IOTPackage *package);
    // One alarm report: a little-endian record of number, connection name,
    // text, date, time and state.
    void slot_SendUpPLCErr(QByteArray *record);

private:
    IOTFunCode() = default;

    mutable QMutex m_reportLock;
    QList<QByteArray> m_reports;
    int m_rebootRequests = 0;
};

#endif
