#ifndef TAGSRUNTIMEPLUGIN_P_H
#define TAGSRUNTIMEPLUGIN_P_H

#include <QByteArray>

#include <memory>

namespace UDRuntime {
class CommunicationDeviceFactory;
}

// The private part of a tags plug-in: the plug-in's one device factory, owned, and the
// description text of its information record. A plug-in's own private class derives
// from this one and hands its factory to the constructor.
class TagsRuntimePlugin_p
{
public:
    TagsRuntimePlugin_p(std::unique_ptr<UDRuntime::CommunicationDeviceFactory> factory,
                        const QByteArray &description);
    virtual ~TagsRuntimePlugin_p();

    TagsRuntimePlugin_p(const TagsRuntimePlugin_p &) = delete;
    TagsRuntimePlugin_p &operator=(const TagsRuntimePlugin_p &) = delete;

    UDRuntime::CommunicationDeviceFactory *factory() const { return m_factory.get(); }
    const QByteArray &description() const { return m_description; }

private:
    std::unique_ptr<UDRuntime::CommunicationDeviceFactory> m_factory;
    QByteArray m_description;
};

#endif // TAGSRUNTIMEPLUGIN_P_H
