// A screen resource (":/<id>.sr") as the screen loader reads it: the object
// stream's records and the connection table, every value through the
// bounded reader. Seeds: builder-made screens (ProjectBuilder --resources).
#include "ResourceStream.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>

namespace {

void readObjects(const QByteArray &bytes)
{
    ResourceStream in(bytes);
    while (!in.atEnd()) {
        QString key;
        QVariant value;
        if (!in.readString(&key) || !in.readVariant(&value))
            return;
    }
}

void readConnections(const QByteArray &bytes)
{
    ResourceStream in(bytes);
    while (!in.atEnd()) {
        qint32 sender = 0;
        QString signal;
        QString slot;
        QString arguments;
        if (!in.readInt(&sender) || !in.readString(&signal) || !in.readString(&slot) || !in.readString(&arguments))
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ResourceStream resource(bytes);
    QVariant objects;
    if (!resource.readVariant(&objects))
        return 0;
    readObjects(objects.toByteArray());
    QVariant connections;
    if (resource.readVariant(&connections))
        readConnections(connections.toByteArray());
    return 0;
}
