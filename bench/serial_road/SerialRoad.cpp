#include "SerialRoad.h"

#include "BlockFrameDevice.h"
#include "OneFramePlan.h"

SerialRoad::SerialRoad(UDRuntime::BlockFrameDevice *device, const QByteArray &driverName)
    : m_transport(std::make_unique<ComPhyDevice>(1))
    , m_device(device)
    , m_driverName(driverName)
{
}

SerialRoad::~SerialRoad()
{
    close();
}

bool SerialRoad::open(int firstRegister, int registers, int baud, QString *error, int area)
{
    m_transport->setProperty("baudRate", baud);
    m_transport->setProperty("parity", QStringLiteral("none"));
    m_transport->setProperty("timeout", 500);
    m_device->setPhysicalDevice(m_transport.get());
    m_device->setProperty("stationNum", 1);
    m_device->setProperty("readCount", registers);
    m_device->setProperty("timeout", 500);
    m_device->setProperty("resendCounts", 0);
    // A pty has no line timing: no silent interval before or after a frame
    // for this run (the serial drivers' own setter would put the line's
    // 3.5-character default in place of 0).
    m_device->UDRuntime::BlockFrameDevice::setProperty("commDelay", 0);
    m_device->UDRuntime::BlockFrameDevice::setProperty("responseDelay", 0);

    // The engine asks whether the connection's polling thread runs; the
    // bench drives the exchange itself, so the thread only carries the flag.
    m_driver.setRegistry(&m_manager);
    m_driver.setRunFlag(true);
    m_manager.addDriver(&m_driver);
    m_connection.attach(&m_driver, m_device.get(), "PLC", m_driverName, QByteArray());
    m_manager.addConnection(&m_connection);
    m_manager.indexConnections();

    m_tag.id = 1;
    m_tag.connectionId = 1;
    m_tag.dataType = TagType_Int16;
    m_tag.count = registers;
    m_tag.area = area;
    m_tag.address = firstRegister;
    m_tag.cycleTime = 0;
    m_tag.arrayCount = registers;
    m_tag.initData(m_tag.byteSize());
    m_manager.addTag(&m_tag);

    if (!planOneFrame(*m_device, m_tag, m_connection, m_plan)) {
        *error = QStringLiteral("the block did not plan as one frame");
        return false;
    }
    if (!m_transport->open()) {
        *error = QStringLiteral("COM1 did not open");
        return false;
    }
    return true;
}

ExchangeTurn SerialRoad::run(double seconds)
{
    UDRuntime::CMDContainer &block = *m_plan.first();
    const ExchangeTurn turn = ExchangeTurn::runFor(seconds, [&] { return m_device->handleCmd(block); });
    m_manager.clearRecords();
    return turn;
}

bool SerialRoad::exchangeOnce()
{
    return m_device->handleCmd(*m_plan.first());
}

void SerialRoad::close()
{
    m_manager.releaseContainers(m_plan);
    m_driver.setRunFlag(false);
    if (m_transport)
        m_transport->close();
}
