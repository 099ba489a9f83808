#ifndef GIFDISPLAYITEM_H
#define GIFDISPLAYITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QDateTime>

// An animated GIF of the project's images folder, played while the control
// tag holds 1 at the item's speed; a second tag may name the file. The
// host's 100 ms tick asks isTimeUp and steps the frame. Frames come from the
// shared GifFrameCache by index, so a frame released by another item's
// hiding is never drawn.
class GifDisplayItem : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QString pixmapName READ pixmapName WRITE setPixmapName)
    Q_PROPERTY(int fileTagId READ fileTagId WRITE setFileTagId)
    Q_PROPERTY(bool useOriginSize READ useOriginSize WRITE setUseOriginSize)
    Q_PROPERTY(int speedValue READ speedValue WRITE setSpeedValue)

public:
    explicit GifDisplayItem(QGraphicsItem *parent = nullptr);
    ~GifDisplayItem() override;

    QString pixmapName() const { return m_pixmapName; }
    void setPixmapName(const QString &name);
    int fileTagId() const { return m_fileTagId; }
    void setFileTagId(int id) { m_fileTagId = id; }
    bool useOriginSize() const { return m_useOriginSize; }
    void setUseOriginSize(bool on) { m_useOriginSize = on; }
    int speedValue() const { return m_speedValue; }
    void setSpeedValue(int speed);

    bool playing() const { return m_playing; }
    int frameInterval() const { return m_frameInterval; }
    int frameIndex() const { return m_frameIndex; }
    int shownFrame() const { return m_shownFrame; }
    QString filePath() const { return m_filePath; }
    // A file name inside the images folder: no folder part, no "..".
    static bool isPlainName(const QString &name);

    bool isTimeUp(const QDateTime &now);
    void slot_timeout(const QDateTime &) { slot_timeout(); }

    int type() const override { return ItemType::user(ItemType::Gif); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_fileTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_timeout();

private:
    void leaveFile();

    QString m_pixmapName;
    int m_fileTagId = -1;
    bool m_useOriginSize = false;
    int m_speedValue = 100;

    bool m_playing = false;
    bool m_visibleSeen = false;
    int m_runValue = 1;
    int m_controlValue = 0;
    int m_frameInterval = 100;
    int m_frameIndex = -1;
    int m_shownFrame = -1;   // the cache index drawn; -1: none
    QDateTime m_lastFrameTime;
    QString m_filePath;
};

#endif
