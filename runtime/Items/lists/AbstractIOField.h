#ifndef ABSTRACTIOFIELD_H
#define ABSTRACTIOFIELD_H

#include "AbstractItem.h"

#include <QStringList>
#include <QVariant>

// What the text-list and picture-list fields share: the entries, how a tag
// value selects one (a bit, one bit of a group, a value range), how a picked
// entry becomes a tag value, the limit test, the write and its record.
// Values are taken whole, 64 bits wide: a bit pick changes only its bits of
// the stored value, and no bit above the tag's width is read or written.
class AbstractIOField : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(EditMode editMode READ editMode WRITE setEditMode)
    Q_PROPERTY(int bitPos READ bitPos WRITE setBitPos)

public:
    enum EditMode { Input = 0, InOutput = 1, Output = 2 };
    Q_ENUM(EditMode)
    enum ListMode { NoMode = -1, SingleBit = 0, BitGroup = 1, ValueRange = 2 };

    // The widest value a range list looks up.
    static constexpr qint64 kRangeBound = 154325790816159LL;

    explicit AbstractIOField(QGraphicsItem *parent = nullptr);

    EditMode editMode() const { return m_editMode; }
    virtual void setEditMode(EditMode mode);
    int bitPos() const { return m_bitPos; }
    void setBitPos(int bit) { m_bitPos = bit; }

    int listMode() const { return m_listMode; }
    QStringList entries() const { return m_entries; }
    int count() const { return m_entries.size(); }
    int currentIndex() const { return m_currentIndex; }
    int tagIndex() const { return m_tagIndex; }
    QVariant storedValue() const { return m_stored; }
    QString currentText() const;

    // The entry a selector value picks; -1 for none.
    virtual int indexOfValue(qint64 value) const;
    // The selector value of an entry; -1 for none.
    virtual qint64 valueOfIndex(int index) const;
    virtual void recordWrite(const QVariant &oldValue, const QVariant &newValue);
    // Takes an index of -1 .. count - 1 and repaints.
    virtual void setCurrentIndex(int index);
    // Writes the entry's value to the tag; nonzero when written.
    int writeIndex(int index);

    QStringList operationNames() const override { return { QStringLiteral("write") }; }
    // The highest bit number of a data type code (bit 0, bytes 7, words 15, 64-bit 63, else 31).
    static int highestBitOf(int dataType);

signals:
    void change();

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;

protected:
    // The steps every field runs for a tag value.
    void takeTagValue(const QVariant &value);
    void setEntries(const QStringList &entries) { m_entries = entries; }
    void setListMode(int mode) { m_listMode = mode; }
    void setBitGroup(const QList<int> &bits) { m_bitGroup = bits; }
    QList<int> bitGroup() const { return m_bitGroup; }
    void setTagIndex(int index) { m_tagIndex = index; }
    void setStoredValue(const QVariant &value) { m_stored = value; }
    bool isUnsignedTag() const;

private:
    void cacheDataType();
    // The entry selector of a whole tag value (-1: none).
    qint64 selectorOf(quint64 bits, qint64 value) const;
    bool composeWrite(int index, QVariant *written);
    // An entry the tag's limits refuse is answered on screen (when the
    // project shows limit breaches), the reason in words.
    void refuseBeyondLimits(int index, double lower, double upper);

    int m_listMode = NoMode;
    QStringList m_entries;
    QList<int> m_bitGroup;
    EditMode m_editMode = InOutput;
    int m_bitPos = 0;
    int m_currentIndex = -1;
    int m_tagIndex = -1;
    QVariant m_stored;
    int m_dataType = -1;
    int m_highestBit = -1;
};

#endif
