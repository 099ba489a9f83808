#include "OPCUARuntimePlugin.h"

#include "LogRepeatFilter.h"
#include "OPCUACommDevFactory.h"
#include "TagsRuntimePlugin_p.h"
#include "UaTrace.h"
#include "UnifiedDevices.h"

#include <memory>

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
    // lost links) go to the device log; a server that stays down is said
    // once a minute, not at every try. The trace calls the hook under its
    // own lock, which serialises the filter.
    auto repeats = std::make_shared<LogRepeatFilter>();
    UaTrace::setHook([repeats](int level, const std::string &line) {
        if (level > UaTrace::Warning)
            return;
        const std::string text = repeats->pass(line, LogRepeatFilter::Clock::now());
        if (!text.empty())
            UD::UnifiedDevices::ud()->log(UD::LogWarning, QStringLiteral("OPC UA: ") + QString::fromStdString(text));
    });
}

OPCUARuntimePlugin::~OPCUARuntimePlugin()
{
    UaTrace::setHook(nullptr);
}
