#ifndef IOTFUNCODE_H
#define IOTFUNCODE_H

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

public slots:
    void slot_HandlerCmd(IOTPackage *package);

private:
    IOTFunCode() = default;
};

#endif
