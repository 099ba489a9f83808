#ifndef DOWNENGINE_H
#define DOWNENGINE_H

#include "FileMapV10.h"

#include <QtCore/QByteArray>

class BaseDriver;
class PLCBaseDriver;

// Downloads a program file of the older series into a controller through a
// frame driver: checks the file and the controller, stops it after asking,
// handles the download password, writes the parameter block, the program,
// the element data and tables and the device presets, and offers to start
// the controller again. Everything it has to say goes to the caller's
// EventHandler. One engine per download, on the caller's stack; it blocks.
class DownEngine
{
public:
    class EventHandler
    {
    public:
        virtual ~EventHandler() = default;
        virtual int handle(int event, int value, const char *text) = 0;
    };
    enum Event { Error = 1, AskStop = 2, AskRun = 3, AskPassword = 4, Progress = 5 };

    DownEngine() = default;
    DownEngine(const DownEngine &) = delete;
    DownEngine &operator=(const DownEngine &) = delete;

    void setDriver(PLCBaseDriver *driver) { m_driver = driver; }
    // 0: the ASCII driver on a serial line; 1: the byte form over TCP.
    void setNetworkMode(int mode) { m_networkMode = mode; }
    // At most 9 characters, padded with zero bytes.
    void setPassword(const char *password);
    // The bytes stay the caller's and must outlive the download.
    bool loadFile(uchar *data, int length, bool scrambled);
    bool download(BaseDriver *link, EventHandler *handler);

    const FileMapV10 &map() const { return m_map; }

private:
    bool fail(int code, const char *text);
    void changeParameters(uchar *record) const;
    void step() { ++m_progressCount; }
    void report(int stage);
    bool networkMode() const { return m_networkMode == 1; }
    QByteArray model() const;
    bool checkPassword();
    bool passwordLoop(int accepted, int wrong, int locked);
    bool serialTransfer();
    bool networkTransfer();
    void queryVariants();
    bool parameterStep();
    bool sendPreset(const uchar *entry);
    bool userProgram();
    bool elementData();
    bool elementArea(const uchar *from, int length, int address, const char *serialPrefix, const char *netPrefix);
    bool elementTables();
    bool writeEntry(int section, int type);
    bool writeChunks(const uchar *data, int length, int address, int chunk, const char *prefix, bool swapPairs);

    quint16 m_variant[8] = {};
    FileMapV10 m_map;
    const uchar *m_data = nullptr;
    int m_size = 0;
    EventHandler *m_handler = nullptr;
    PLCBaseDriver *m_driver = nullptr;
    int m_networkMode = 0;
    char m_password[9] = {};
    int m_progressWeight = 0;
    int m_progressCount = 0;
    bool m_reported = false; // one error event a download
};

#endif
