#ifndef IOTTAGREADER_H
#define IOTTAGREADER_H

#include "IOTImmediateHandler.h"

#include <QByteArray>

class IOTTagTable;

// The module's tag reads (0xCA16): the values of the project's IoT tags it
// names, answered (0xCB16) where the request arrives. The tag store and the
// table are safe from any thread, so a read need not wait for the GUI
// thread; the codec hands one over only while none of the module's earlier
// frames waits there, so a read never overtakes the write before it.
class IOTTagReader : public IOTImmediateHandler
{
public:
    static constexpr quint16 kRequest = 0xCA16;
    static constexpr quint16 kAnswer = 0xCB16;

    explicit IOTTagReader(const IOTTagTable &tags);

    // The answer's data to a request's data, into `out` (replaced, its room
    // kept): the count of entries it holds, then one entry per IoT tag named,
    // in the request's order, up to what a frame can carry.
    void answer(const QByteArray &request, QByteArray *out) const;

    // Answers 0xCA16 in the calling (receiving) thread; leaves all else.
    bool answerAtOnce(const IOTPackage &package) override;
    bool onlyReads(quint16 command) const override { return command == kRequest; }

private:
    const IOTTagTable &m_tags;
    QByteArray m_answer;   // the receiving thread's, kept from one read to the next
};

#endif
