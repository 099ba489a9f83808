#ifndef IOTSYSVALUE_H
#define IOTSYSVALUE_H

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVector>

class ErrStatus;

// The supervisor's copy of what the runtime reports about the panel's IoT
// module: the last value block ("IotSysVal"), the last link list
// ("LinkStatus") and the errors raised and cleared ("IotSysErr"). GUI thread
// only; the IoT status page reads it at every refresh.
class IotSysValue : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBlockSize = 1682;
    static constexpr int kMaxErrors = 100;   // kept before one more is added

    // Offsets of the value block that the status page shows.
    enum Offset {
        OnlineState = 0,
        SimState = 11,
        SimSignal = 12,
        WifiMode = 81,
        SimNumber = 1049,
        SimServer = 1114,
        Ccid = 1179,
        UsedFlow = 1244,
        RemainFlow = 1309,
        Balance = 1374,
        WebSystem = 1439,
        Customer = 1504,
        StartDate = 1569,
        EndDate = 1576,
        LinkMode = 1583,
        ModuleId = 1616,
        ModuleState = 1649,
    };

    // One listed record of the link list, as the link view shows it.
    struct Link
    {
        int id = 0;
        QString name;
        QString address;
        bool connected = false;
        bool ownPort = false;   // the panel's own Ethernet port: no state
    };

    IotSysValue();
    ~IotSysValue() override;

    // A short block fills the front and leaves the rest zero; a longer one
    // is cut to the block.
    void setBlock(const QByteArray &payload);
    const QByteArray &block() const { return m_block; }
    quint8 byteAt(int offset) const { return quint8(m_block.at(offset)); }
    // The text of a length-prefixed field with room for `room` bytes; a null
    // string for length 0 (the field carries no value). The length never
    // reads past the field.
    QString textAt(int offset, int room) const;
    // A date field as "year-month-day" without leading zeros.
    QString dateTextAt(int offset) const;

    void setLinkBytes(const QByteArray &payload) { m_links = payload; }
    const QByteArray &linkBytes() const { return m_links; }
    // The listed records of the link list in order; a record cut short by the
    // end of the list is left out. `ownAddress` stands for the own port's.
    QVector<Link> links(const QString &ownAddress) const;

    void updateSysErr(const QByteArray &payload);
    const QList<ErrStatus *> &errors() const { return m_errors; }
    int activeErrors() const { return m_active; }

private:
    void dropOldest();

    QByteArray m_block;
    QByteArray m_links;
    // Every raised entry of a code that is still in the list; a code whose
    // entries were all trimmed keeps its (empty) key, so its clear still
    // lowers the active count.
    QHash<quint16, QList<ErrStatus *>> m_index;
    QList<ErrStatus *> m_errors;
    int m_active = 0;
};

#endif
