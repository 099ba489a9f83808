// A tags plug-in as the real ones are made: a factory in a private part, set by the
// plug-in's constructor.
#include "CommunicationDeviceFactory.h"
#include "TagsRuntimePlugin.h"
#include "TagsRuntimePlugin_p.h"

namespace {

class TestTagsFactory : public UDRuntime::CommunicationDeviceFactory
{
public:
    TestTagsFactory()
    {
        setShortName("TagsTest");
        setFullKey("CommunicationDeviceFactory.TagsTest");
    }
    UDRuntime::CommunicationDevice *create(int) override { return nullptr; }
};

} // namespace

class TestTagsRuntimePlugin : public TagsRuntimePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices")

public:
    TestTagsRuntimePlugin()
    {
        setPrivate(std::make_unique<TagsRuntimePlugin_p>(std::make_unique<TestTagsFactory>(),
                                                         QByteArrayLiteral("Test tags access")));
    }
};

#include "TestTagsPlugin.moc"
