/*
 * Declares the protocol class that supplies the area table, the frame packing and the answer
 * checks on top of ProtocolYaskawaBase. The only state it adds is the serial byte.
 */
#ifndef PROTOCOLYASKAWAMP3000EXTENSION_H
#define PROTOCOLYASKAWAMP3000EXTENSION_H

#include "ProtocolYaskawaBase.h"

// Yaskawa MP3000 controllers over UDP with extended MEMOBUS register
// commands (driver "Yaskawa MP3000-Extension", protocolId 84).
class ProtocolYaskawaMP3000Extension : public ProtocolYaskawaBase
{
public:
    explicit ProtocolYaskawaMP3000Extension(int id);

    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

protected:
    const Area *areaOf(int area) const override;
    bool matches(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer, int len) const override;

private:
    // Goes out as the second byte of each frame that packCmd builds.
    quint8 m_serial = 0;
};

#endif
