#ifndef REMOTECALLER_H
#define REMOTECALLER_H

#include <QtCore/QByteArray>

#include <functional>

// One named remote call of the runtime server: its name and what it does
// with the payload. Called in the server's thread.
class AbstractCaller
{
public:
    virtual ~AbstractCaller() = default;
    virtual const char *name() const = 0;
    virtual void call(const QByteArray &payload) = 0;
};

// A call whose payload is one record T, read field by field with
// T::fromBytes (a short payload reads as zeros beyond its end).
template <typename T>
class RemoteCaller : public AbstractCaller
{
public:
    using Handler = std::function<void(const T &)>;

    RemoteCaller(const char *name, Handler handler) : m_name(name), m_handler(std::move(handler)) {}

    const char *name() const override { return m_name.constData(); }
    void call(const QByteArray &payload) override { m_handler(T::fromBytes(payload)); }

private:
    QByteArray m_name;
    Handler m_handler;
};

#endif
