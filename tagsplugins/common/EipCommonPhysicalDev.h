#ifndef EIPCOMMONPHYSICALDEV_H
#define EIPCOMMONPHYSICALDEV_H

#include "PhysicalDevice.h"

class EipCommonTagsAccess;

// The link of an EtherNet/IP tags device as the polling thread sees it: open opens the
// owner's class-3 connection; close only clears the opened flag (the connection lives in
// the owner's engine). It moves no data itself.
class EipCommonPhysicalDev : public UDRuntime::PhysicalDevice
{
public:
    explicit EipCommonPhysicalDev(EipCommonTagsAccess *owner);
    ~EipCommonPhysicalDev() override;

    bool open() override;
    void close() override;
    bool isOpen() override;
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    int writeAndRead(const void *request, int size, void *answer, int *answerLen, int timeoutMs) override;
    void flush(int mode) override;
    void setTimeout(int kind, int milliseconds) override;
    int multiScreenWrite(const void *data, int size, int ackLen) override;
    int selectRead(void *buffer, int size) override;

    // The connection failed at open: kind 1 with this code.
    static constexpr int OpenFailedCode = 217;

private:
    EipCommonTagsAccess *m_owner;
    bool m_opened = false;
};

#endif // EIPCOMMONPHYSICALDEV_H
