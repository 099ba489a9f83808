#ifndef COMPHYSICALFACTORY_H
#define COMPHYSICALFACTORY_H

#include "PhysicalDeviceFactory.h"

// Creates the transport of one serial port; registered as
// "PhysicalDeviceFactory.Velantra.COM<n>" with the short name "COM<n>".
class ComPhysicalFactory : public UDRuntime::PhysicalDeviceFactory
{
public:
    ComPhysicalFactory() = default;
    // Port n with its short name and full key set.
    explicit ComPhysicalFactory(int port);
    ~ComPhysicalFactory() override;

    void setPort(int port) { m_port = port; }
    int port() const { return m_port; }

    UDRuntime::PhysicalDevice *create() override;
    QByteArray type() override;

private:
    int m_port = 0;
};

#endif
