#ifndef NTLINKPDU_H
#define NTLINKPDU_H

#include "ZLinkPDU.h"

class ProtocolOmronNtlink;

// The one word list an NT Link port keeps in the controller: up to 126
// one-word tags, defined with 0xC0 and read as a whole with 0xC1.
class NtLinkPDU : public ZLinkPDU
{
public:
    enum : int { MaxWords = 126 };

    explicit NtLinkPDU(const ProtocolOmronNtlink *owner);

    // Lists a tag of `bytes` bytes; false when the list has no room for it.
    bool addWordTag(UDRuntime::TagNode *tag, int bytes);
    int wordCount() const { return m_words; }
    UDRuntime::CMDContainer *makeContainer(UDRuntime::BlockFrameDevice &device) override;

private:
    const ProtocolOmronNtlink *m_device;
    int m_words = 0;
};

#endif
