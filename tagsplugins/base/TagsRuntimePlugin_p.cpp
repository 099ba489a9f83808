/*
 * Keeps constructor and destructor where the factory type is complete, as the unique_ptr needs to
 * delete it.
 */
#include "TagsRuntimePlugin_p.h"

#include "CommunicationDeviceFactory.h"

TagsRuntimePlugin_p::TagsRuntimePlugin_p(std::unique_ptr<UDRuntime::CommunicationDeviceFactory> factory,
                                         const QByteArray &description)
    : m_factory(std::move(factory))
    , m_description(description)
{
}

TagsRuntimePlugin_p::~TagsRuntimePlugin_p() = default;
