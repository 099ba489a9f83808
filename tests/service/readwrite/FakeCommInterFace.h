#ifndef FAKECOMMINTERFACE_H
#define FAKECOMMINTERFACE_H

#include "CompatibleCommInterFace.h"
#include "ReadInfo.h"
#include "WriteInfo.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVector>

#include <functional>

class CommConnection;

// The connection interface as the read and write paths see it: records every
// request and answers with a settable result (0 accepted), or, with `route`
// set, hands reads and writes to the tag's real connection object as the
// service's connection interface does.
class FakeCommInterFace final : public CompatibleCommInterFace
{
public:
    // One write to a single tag. It keeps the tag's id and a copy of the bytes, so it stays valid
    // when the node changes or goes away.
    struct Write
    {
        int tagId = 0;
        QByteArray bytes;
        WriteInfo info;
        // -1 marks a write of the whole tag; writeTagBit() stores the bit it was given.
        int bit = -1;
    };
    // One writeTags() call. The WriteInfo passed with it is not kept.
    struct Batch
    {
        int connectionId = 0;
        QList<int> tagIds;
        QByteArray bytes;   // the tags' write buffers in list order
    };
    // Single and grouped reads share this form; readTag() stores a list with one id.
    struct Read
    {
        int connectionId = 0;
        QList<int> tagIds;
        ReadInfo info;
    };

    // May return null for an unknown id, which counts as a refusal. While it is set, readResult
    // and writeResult are not consulted.
    std::function<CommConnection *(int connectionId)> route;
    int writeResult = 0;
    int readResult = 0;
    // Answer of cancelUpdateReads(), whether or not route is set.
    int cancelResult = 1;
    QVector<Write> writes;
    QVector<Batch> batches;
    QVector<Read> reads;
    QVector<QPair<int, int>> indexChanges;   // (index tag id, value)
    QList<int> deactivated;
    QList<int> cancelled;

    // A batch counts once however many tags it holds: one batch of three tags plus one read gives
    // 2. Index changes, deactivations and cancels are left out.
    int requestCount() const { return writes.size() + batches.size() + reads.size(); }

    int connectionId(const QString &) override { return -1; }
    void setStationNumber(int, int) override {}
    int connectionMode(const QString &) override { return -1; }
    void setIpAddress(int, const QString &) override {}
    QString ipAddress(int) override { return QString(); }
    void setComParameters(int, int, int, int, int) override {}
    bool tagPhysicalInfo(int, const UDRuntime::TagNode *, TagAreaInfo *, bool) override { return false; }
    int readTag(UDRuntime::TagNode *node, const ReadInfo &info) override;
    int readTags(int id, const QList<UDRuntime::TagNode *> &tags, const ReadInfo &info) override;
    int postIndexChange(int id, int value) override
    {
        indexChanges.append({ id, value });
        return 0;
    }
    int activateTags(int, QVector<UDRuntime::TagNode *> *, bool, bool) override { return 0; }
    void deactivateTags(int pageId, bool) override { deactivated.append(pageId); }
    void resetConnectionErrors() override {}
    int writeTag(UDRuntime::TagNode *node, const char *data, int len, const WriteInfo &info) override;
    int writeTags(int id, const QList<UDRuntime::TagNode *> &tags, const WriteInfo &info) override;
    int writeTagBit(UDRuntime::TagNode *node, int bit, int count, const char *data, int len, WriteInfo *info) override;
    int tagWriteState(const UDRuntime::TagNode *node) override;
    bool connectionRecord(int, ConnRecord *) override { return false; }
    void setConnectionMode(int, int) override {}
    bool comPortConfig(int, ComPortInfo *) override { return false; }
    int setComPortOffline(int, int) override { return 0; }
    int stopOrStartConnections(int, int) override { return 0; }
    void startAllConnections() override {}
    void stopAllConnections() override {}
    int cancelUpdateReads(int id) override { cancelled.append(id); return cancelResult; }
    int freeProtocolWrite(int, const char *, int) override { return -1; }
    int freeProtocolRead(int, char *, int, int) override { return -1; }
};

#endif
