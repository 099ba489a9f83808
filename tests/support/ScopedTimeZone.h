#ifndef SCOPEDTIMEZONE_H
#define SCOPEDTIMEZONE_H

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The process's zone (TZ, as the supervisor hands the panel's zone to the
// runtime) for a test's span, put back as it was when the test ends.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const QByteArray &posix)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        set(posix);
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            set(m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

    static void set(const QByteArray &posix)
    {
        qputenv("TZ", posix);
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

#endif
