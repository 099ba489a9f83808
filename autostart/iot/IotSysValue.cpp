/*
 * Keeps the latest value block and link list as raw bytes and decodes them when asked, while error
 * reports are turned into table rows as they arrive. The block is held at a fixed size, which the
 * offset-based getters rely on. Error rows belong to m_errors; m_index holds the same pointers by
 * code, so both must change together.
 */
#include "IotSysValue.h"

#include "ErrStatus.h"

#include <QtCore/QDateTime>
#include <QtCore/QtEndian>
#include <QtCore/QDebug>

namespace {

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Reads the link list field by field; every read fails once the list ends.
class LinkReader
{
public:
    explicit LinkReader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_at >= m_bytes.size(); }
    bool skip(int count)
    {
        // byte() yields signed values, so a length byte of 0x80 or more arrives here negative and
        // is refused; it must not move the position backwards.
        if (count < 0 || m_bytes.size() - m_at < count)
            return false;
        m_at += count;
        return true;
    }
    bool byte(int &value)
    {
        if (m_at >= m_bytes.size())
            return false;
        value = qint8(m_bytes.at(m_at++));
        return true;
    }
    bool word(int &value)
    {
        if (m_bytes.size() - m_at < 2)
            return false;
        value = qFromLittleEndian<quint16>(m_bytes.constData() + m_at);
        m_at += 2;
        return true;
    }
    bool bytes(int count, QByteArray &out)
    {
        if (m_bytes.size() - m_at < count)
            return false;
        out = m_bytes.mid(m_at, count);
        m_at += count;
        return true;
    }

private:
    const QByteArray &m_bytes;
    int m_at = 0;
};

} // namespace

IotSysValue::IotSysValue()
    : m_block(kBlockSize, '\0')
{
}

IotSysValue::~IotSysValue()
{
    qDeleteAll(m_errors);
}

void IotSysValue::setBlock(const QByteArray &payload)
{
    m_block = payload.left(kBlockSize);
    // Keeps the block at exactly kBlockSize bytes: a payload of 1000 bytes gets 682 zeros.
    m_block.append(QByteArray(kBlockSize - m_block.size(), '\0'));
}

QString IotSysValue::textAt(int offset, int room) const
{
    // The smallest of three limits wins: the length byte, the field's room and the bytes left in
    // the block. A length byte of 200 with room 64 gives 64.
    const int length = qMin(int(byteAt(offset)), qMin(room, kBlockSize - offset - 1));
    if (length <= 0)
        return QString();
    return QString::fromLocal8Bit(m_block.constData() + offset + 1, length);
}

QString IotSysValue::dateTextAt(int offset) const
{
    // The year is little-endian: bytes E8 07 03 05 give "2024-3-5".
    const int year = qFromLittleEndian<quint16>(m_block.constData() + offset);
    return QStringLiteral("%1-%2-%3").arg(year).arg(byteAt(offset + 2)).arg(byteAt(offset + 3));
}

QVector<IotSysValue::Link> IotSysValue::links(const QString &ownAddress) const
{
    QVector<Link> out;
    LinkReader in(m_links);
    int count = 0;
    if (!in.byte(count))
        return out;
    // The loop is bounded by the bytes, not by the leading count. A record takes 26 bytes plus its
    // name and its skipped part, so a 4-byte name with nothing skipped makes 30.
    while (!in.atEnd()) {
        int state = 0, nameLength = 0, id = 0, listed = 0, skipped = 0, type = 0;
        QByteArray name, address;
        if (!in.byte(state) || !in.word(nameLength) || !in.bytes(nameLength, name) || !in.byte(id) || !in.byte(listed)
            || !in.skip(2) || !in.byte(skipped) || !in.skip(skipped) || !in.byte(type) || !in.skip(7)
            || !in.bytes(4, address) || !in.skip(6))
            break;
        // Tested only after the whole record is read, so the reader already stands at the next
        // one.
        if (listed != 1)
            continue;
        Link link;
        link.id = quint8(id);
        link.name = QString::fromLocal8Bit(name);
        link.ownPort = type == 33;
        link.connected = state == 0;
        link.address = link.ownPort ? ownAddress
                                    : QStringLiteral("%1.%2.%3.%4")
                                          .arg(quint8(address[3])).arg(quint8(address[2]))
                                          .arg(quint8(address[1])).arg(quint8(address[0]));
        out << link;
    }
    return out;
}

void IotSysValue::updateSysErr(const QByteArray &payload)
{
    qDebug("FaultSummary::slot_get_sys_err data lenth:%d", int(payload.size()));
    quint16 code = 0;
    int state = 0;
    QString text;
    if (payload.size() >= 3) {
        code = qFromLittleEndian<quint16>(payload.constData());
        state = qint8(payload.at(2));
        text = QString::fromLocal8Bit(payload.mid(3));
    }
    // Trimming comes before the append, so the list can hold kMaxErrors + 1 rows after a raise.
    while (m_errors.size() > kMaxErrors)
        dropOldest();
    if (state == 1) {
        ++m_active;
        auto *error = new ErrStatus;
        // Code 7 is shown as 100007.
        error->setTexts(QString::number(quint32(code) + 100000), text, stamp(), QString());
        m_errors.append(error);
        m_index[code].append(error);
        return;
    }
    const auto entries = m_index.constFind(code);
    if (entries == m_index.constEnd())
        return;
    // Entries are appended in the order raised, so the clear time goes to the latest one of this
    // code.
    if (!entries->isEmpty())
        entries->last()->setClearTime(stamp());
    m_active = qMax(0, m_active - 1);
}

void IotSysValue::dropOldest()
{
    ErrStatus *oldest = m_errors.takeFirst();
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        // The pointer must leave the index before the row is deleted, or a later clear would reach
        // a dead row. It sits in one list only, so the search can stop. The active count stays as
        // it is.
        if (it->removeOne(oldest))
            break;
    }
    delete oldest;
}
