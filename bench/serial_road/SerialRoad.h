#ifndef SERIALROAD_H
#define SERIALROAD_H

#include "CMDContainer.h"
#include "ComPhyDevice.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "TagNode.h"
#include "BenchDeviceManager.h"

#include <QVector>

#include <memory>

namespace UDRuntime {
class BlockFrameDevice;
}

// The panel's serial road as the polling thread drives it: one connection on
// the serial port "COM1" with one block of holding registers, run frame after
// frame through the protocol device's handleCmd, without pauses.
class SerialRoad
{
public:
    SerialRoad(UDRuntime::BlockFrameDevice *device, const QByteArray &driverName);
    ~SerialRoad();

    // Plans the block (one frame) and opens the port; false with *error set.
    // `area`: the tag area of the block (36, holding registers, unless given).
    bool open(int firstRegister, int registers, int baud, QString *error, int area = 36);
    ExchangeTurn run(double seconds);
    // One exchange of the block, true when it was answered.
    bool exchangeOnce();
    // The bytes of the block's tag as the last answer left them.
    QByteArray lastAnswer() const { return m_tag.readDataCopy(); }
    void close();

private:
    Q_DISABLE_COPY(SerialRoad)

    // As the runtime's manager: results go to the connection, none is kept.
    BenchDeviceManager m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    UDRuntime::TagNode m_tag;
    std::unique_ptr<ComPhyDevice> m_transport;
    std::unique_ptr<UDRuntime::BlockFrameDevice> m_device;
    QByteArray m_driverName;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

#endif
