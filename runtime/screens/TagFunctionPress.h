#ifndef TAGFUNCTIONPRESS_H
#define TAGFUNCTIONPRESS_H

#include <QObject>
#include <QPointer>

class QSignalMapper;

// Stands between an item's event and the system function it calls when that
// function writes a tag (InvertBitInTag, SetValue, ...): while the tag's
// link is down the press is refused in words, as a bound item's is, and the
// function is not called; else the event goes on to the function's mapper.
// A child of that mapper: it goes with the screen's wiring.
class TagFunctionPress : public QObject
{
    Q_OBJECT

public:
    TagFunctionPress(QObject *item, int tagId, QSignalMapper *mapper);

public slots:
    void pass();

private:
    QPointer<QObject> m_item;
    int m_tagId;
    QSignalMapper *m_mapper;
};

#endif
