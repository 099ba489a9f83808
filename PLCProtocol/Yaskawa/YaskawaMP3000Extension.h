/*
 * Ties the MP3000 extension protocol class to its driver name, which is handed to the
 * ProtocolFactory base on construction.
 */
#ifndef FACTORY_YaskawaMP3000Extension_H
#define FACTORY_YaskawaMP3000Extension_H

#include "ProtocolFactory.h"
#include "ProtocolYaskawaMP3000Extension.h"

// Driver "Yaskawa MP3000-Extension".
class YaskawaMP3000Extension : public ProtocolFactory<ProtocolYaskawaMP3000Extension>
{
public:
    YaskawaMP3000Extension() : ProtocolFactory<ProtocolYaskawaMP3000Extension>(QByteArrayLiteral("Yaskawa MP3000-Extension")) {}
};

#endif
