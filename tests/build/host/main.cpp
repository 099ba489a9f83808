// A host program of the tag-value service: reaches the facade and one area
// through the library's public include path.
#include "HMIService.h"
#include "RegisterMemory.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // No project brought up: no service.
    if (HMIService::getHMIService() != nullptr)
        return 1;

    RegisterMemory memory;
    RegAddr at;
    at.area = RegisterMemory::WordArea;
    at.address = 100;
    const quint16 written = 0x1234;
    if (memory.writeRegisters(at, &written, sizeof written, false) != sizeof written)
        return 2;
    RegAddr again;
    again.area = RegisterMemory::WordArea;
    again.address = 100;
    quint16 read = 0;
    if (memory.readRegisters(again, &read, sizeof read) != sizeof read || read != written)
        return 3;

    // Beside the protocol plug-in, which the device manager loads from here.
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/libVelantraUDRuntime.so")))
        return 4;
    std::puts("panel host: PanelService linked");
    return 0;
}
