#ifndef ACCESSPHYSICAL_H
#define ACCESSPHYSICAL_H

#include "PhysicalDevice.h"
#include "VelTagAccess.h"

class CX400TagsAccess;

// The link of a controller tags device: the tag-access library's connection. Open
// connects (verified or not, as the owner's properties say), close disconnects; no data
// moves through it.
class AccessPhysical : public UDRuntime::PhysicalDevice
{
public:
    explicit AccessPhysical(CX400TagsAccess *owner);
    ~AccessPhysical() override;

    bool open() override;
    void close() override;
    bool isOpen() override { return m_handle != 0; }
    int read(void *, int size) override { return size; }
    int write(const void *, int size) override { return size; }
    int writeAndRead(const void *, int, void *, int *, int) override { return 0; }
    void flush(int) override {}
    void setTimeout(int, int) override {}
    int multiScreenWrite(const void *, int size, int) override { return size; }
    int selectRead(void *, int size) override { return size; }

    VelHandle handle() const { return m_handle; }

private:
    CX400TagsAccess *m_owner;
    VelHandle m_handle = 0;
    int m_connectTimeout = 10;
};

#endif // ACCESSPHYSICAL_H
