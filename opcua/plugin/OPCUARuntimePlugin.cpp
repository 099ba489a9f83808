#include "OPCUARuntimePlugin.h"

#include "OPCUACommDevFactory.h"
#include "TagsRuntimePlugin_p.h"
#include "UaTrace.h"
#include "UnifiedDevices.h"

namespace {

// The plug-in's private part: its one factory.
class OPCUARuntimePlugin_p : public TagsRuntimePlugin_p
{
public:
    OPCUARuntimePlugin_p()
        : TagsRuntimePlugin_p(std::make_unique<OPCUACommDevFactory>(), QByteArrayLiteral("OPC UA tags access"))
    {
    }
};

} // namespace

OPCUARuntimePlugin::OPCUARuntimePlugin()
{
    setPrivate(std::make_unique<OPCUARuntimePlugin_p>());
    // The client's errors and warnings (refused policies and certificates,
    // lost links) go to the device log.
    UaTrace::setHook([](int level, const std::string &line) {
        if (level <= UaTrace::Warning)
            UD::UnifiedDevices::ud()->log(UD::LogWarning,
                                          QStringLiteral("OPC UA: ") + QString::fromStdString(line));
    });
}

OPCUARuntimePlugin::~OPCUARuntimePlugin()
{
    UaTrace::setHook(nullptr);
}
