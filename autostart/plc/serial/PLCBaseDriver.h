#ifndef PLCBASEDRIVER_H
#define PLCBASEDRIVER_H

#include <QtCore/QtGlobal>

class BaseDriver;

// What the older series' download engine asks of a controller, one step at a
// time; each driver turns the steps into the frames of its own form of the
// programming protocol. The engine hands the open link in and sets the series
// before a download. Every operation returns its success (or the code it
// names) and never blocks longer than its own tries on the link's time-out.
class PLCBaseDriver
{
public:
    PLCBaseDriver() = default;
    virtual ~PLCBaseDriver() = default;
    PLCBaseDriver(const PLCBaseDriver &) = delete;
    PLCBaseDriver &operator=(const PLCBaseDriver &) = delete;

    void setIs3Series(bool on) { m_is3Series = on; }
    bool is3Series() const { return m_is3Series; }
    void setLink(BaseDriver *link) { m_link = link; }
    BaseDriver *link() const { return m_link; }
    // 1 running, 0 stopped, -1 not determined.
    int runState() const { return m_runState; }
    bool linkUp() const { return m_linkUp; }

    virtual bool identify() = 0;
    virtual int readRunState() = 0;
    virtual bool stop() = 0;
    virtual bool run() = 0;
    virtual bool prepare(int count, const quint8 *password) = 0;
    virtual bool setUploadPassword(const quint8 *bytes, int length) = 0;
    virtual int login(const quint8 *bytes, int length) = 0;
    virtual int areaVariant(int type) = 0;
    virtual bool readParameters(quint8 *out92) = 0;
    virtual bool readCheck() = 0;
    virtual bool writeParameters(const quint8 *data, int length, int address) = 0;
    virtual bool writeChunk(const quint8 *data, int length, int address, const char *prefix) = 0;
    virtual bool writeWords(const quint8 *data, int count, int address) = 0;
    virtual bool areaMarker(int code) = 0;
    virtual bool writeArea(const quint8 *data, int length, int address, int type) = 0;
    virtual bool query(const char *frame, int length, int *value) = 0;
    virtual bool setFlag(bool on) = 0;
    virtual bool sendFrame(const char *frame, int length) = 0;
    virtual int control(int code) = 0;

protected:
    bool m_is3Series = false;
    BaseDriver *m_link = nullptr;
    int m_runState = -1;
    bool m_linkUp = true;
};

#endif
