#ifndef TAGFUNCTIONS_H
#define TAGFUNCTIONS_H

#include <QString>
#include <QVariant>

class HMIService;

// The tag and value system functions: each takes the argument text of its
// event ("12,100", "3,1,1", ...) and works only through the tag service, so
// it may run on any thread (the system-call thread, a script thread, the GUI
// thread). A text with fewer fields than a function needs does nothing.
class TagFunctions
{
public:
    explicit TagFunctions(HMIService *service);

    void setBit(const QString &text);
    void resetBit(const QString &text);
    void invertBit(const QString &text);
    void setBitInTag(const QString &text);
    void resetBitInTag(const QString &text);
    void invertBitInTag(const QString &text);
    void setValue(const QString &text);
    void increaseValue(const QString &text);
    void decreaseValue(const QString &text);
    void linearScaling(const QString &text);
    void inverseLinearScaling(const QString &text);
    void random(const QString &text);
    void invertMultHLBytes(const QString &text);
    // Elements copied, 0 when there is nothing to copy, negative on a failed
    // read or write.
    int writeArray(const QString &text);
    int readArray(const QString &text);
    void updateTag(const QString &text);
    void updateTagDateTime(const QString &text);
    void getTimeStamp(const QString &text);

    // The write of every function here; true when the service took it.
    bool write(int tagId, const QVariant &value);
    // write() followed by a re-read of the tag when the write was taken.
    bool writeAndReread(int tagId, const QVariant &value);

    // Each thread draws from its own generator: 0..2147483647.
    static quint32 nextRandom();
    static void seedThreadRandom(quint32 seed);

private:
    // A number field: a constant (0 when not a number) or a tag reference
    // (false when the referenced value is no number).
    bool numberField(const QString &field, double *value) const;
    void step(const QString &text, bool increase);
    void writeBitInTag(const QString &text, bool value);

    HMIService *m_service;
};

#endif
