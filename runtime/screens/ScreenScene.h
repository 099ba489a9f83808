#ifndef SCREENSCENE_H
#define SCREENSCENE_H

#include "OperationRecordItem.h"

#include <QByteArray>
#include <QFont>
#include <QGraphicsScene>
#include <QMap>
#include <QPoint>
#include <QSize>
#include <QStringList>

class QTimer;

// The scene of one screen or popup screen. Its properties are the screen
// object of the screen resource. It tells its items when the screen is on
// display, runs the auto-hide timer of popups, keeps the screen's fonts per
// language, puts item texts into the current language (texts of screens are
// translation keys, context "ScreenScene"; an untranslated key shows empty)
// and turns presses on the buttons of view items into operation records.
class ScreenScene : public QGraphicsScene
{
    Q_OBJECT
    Q_PROPERTY(QStringList templateIds READ templateIds WRITE setTemplateIds)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setIsVisible)
    Q_PROPERTY(bool isCloseEnabled READ isCloseEnabled WRITE setIsCloseEnabled)
    Q_PROPERTY(bool isTitleEnabled READ isTitleEnabled WRITE setIsTitleEnabled)
    Q_PROPERTY(bool isModal READ isModal WRITE setIsModal)
    Q_PROPERTY(bool isTransparent READ isTransparent WRITE setIsTransparent)
    Q_PROPERTY(int ScreenAnimation READ screenAnimation WRITE setScreenAnimation)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int autoHide READ autoHide WRITE setAutoHide)
    Q_PROPERTY(int defaultFocusItemId READ defaultFocusItemId WRITE setDefaultFocusItemId)
    Q_PROPERTY(QByteArray i18nFonts READ i18nFonts WRITE setI18nFonts)
    Q_PROPERTY(int closeBtnSize READ closeBtnSize WRITE setCloseBtnSize)

public:
    explicit ScreenScene(QObject *parent = nullptr);
    ~ScreenScene() override;

    QStringList templateIds() const { return m_templateIds; }
    void setTemplateIds(const QStringList &ids) { m_templateIds = ids; }
    bool isVisible() const { return m_isVisible; }
    // An item asked for a repaint of `area` (ItemSupport::updateIfVisible);
    // many in one pass of the event loop that spread over most of the scene,
    // or very many anywhere, repaint the scene whole.
    void noteItemUpdate(const QRectF &area);
    // Stores the state and hands it on to the view items that follow it.
    void setIsVisible(bool visible);
    bool isCloseEnabled() const { return m_isCloseEnabled; }
    void setIsCloseEnabled(bool on) { m_isCloseEnabled = on; }
    bool isTitleEnabled() const { return m_isTitleEnabled; }
    void setIsTitleEnabled(bool on) { m_isTitleEnabled = on; }
    bool isModal() const { return m_isModal; }
    void setIsModal(bool on) { m_isModal = on; }
    bool isTransparent() const { return m_isTransparent; }
    // True empties the background; false leaves it as it is.
    void setIsTransparent(bool on);
    int screenAnimation() const { return m_screenAnimation; }
    void setScreenAnimation(int kind) { m_screenAnimation = kind; }
    QString title() const { return m_title; }
    void setTitle(const QString &key) { m_title = key; }
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &styleSheet) { m_styleSheet = styleSheet; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    int autoHide() const { return m_autoHide; }
    void setAutoHide(int seconds);
    int defaultFocusItemId() const { return m_defaultFocusItemId; }
    void setDefaultFocusItemId(int id) { m_defaultFocusItemId = id; }
    QByteArray i18nFonts() const { return m_i18nFonts; }
    void setI18nFonts(const QByteArray &bytes);
    int closeBtnSize() const { return m_closeBtnSize; }
    void setCloseBtnSize(int size) { m_closeBtnSize = size; }

    // The screen's font for the language in use.
    QFont languageFont() const;
    // Puts the texts of the items into the language in use.
    void retranslateItems(const QList<QGraphicsItem *> &items);
    // Sets one text property to the translation of its key (empty when the
    // key has no translation).
    static void setTranslatedProperty(QObject *item, const char *property, const QString &key);
    // The translation of a key in the context "ScreenScene", empty when none.
    static QString translatedText(const QString &key);
    // Forgets the text keys remembered for all items (the main window's destructor).
    static void clearItemTextKeys();

    QGraphicsItem *firstFocusItem() const { return m_firstFocusItem; }
    void setFirstFocusItem(QGraphicsItem *item) { m_firstFocusItem = item; }
    QGraphicsItem *defaultFocusItem() const { return m_defaultFocusItem; }
    QSize popupSize() const { return m_popupSize; }
    void setPopupSize(const QSize &size) { m_popupSize = size; }
    QPoint popupPos() const { return m_popupPos; }
    void setPopupPos(const QPoint &pos) { m_popupPos = pos; }
    bool hasAutoHideTimer() const { return m_autoHideTimer != nullptr; }

    // Moves the focus from `from` to the nearest focusable item (or hosted
    // editor) in the direction of the arrow key `key`.
    void moveFocusInDirection(QGraphicsItem *from, int key);

    // Raises the item count of the screen by one and adds the item.
    void addItem(QGraphicsItem *item);
    int itemCount() const { return m_itemCount; }

signals:
    void loaded();
    void cleared();
    void aboutToHide();
    void addRecord(const OperationRecordItem &record);

public slots:
    void slot_loaded();
    void slot_cleared();

public slots:
    // Tab order: the next (or previous) focusable item in stacking order,
    // wrapping at the ends; false when there is none.
    bool focusNextPrevChild(bool next);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    enum class PressOutcome { Record, Default, Swallow };

    PressOutcome componentOfHostedPress(QGraphicsItem *item, const QPointF &scenePos, QString *component) const;
    QString componentOfButtonPress(QGraphicsItem *item) const;
    bool swallowsHostedPress(QGraphicsItem *item, const QPointF &scenePos) const;
    void arrowKey(QKeyEvent *event);
    bool tabKey(QKeyEvent *event);
    void otherKey(QKeyEvent *event);
    QList<QGraphicsItem *> focusableItems() const;

    QStringList m_templateIds;
    int m_itemUpdates = 0;   // repaints asked for since the event loop last came round
    QRectF m_itemUpdateBounds;   // and where
    bool m_wholeSceneUpdated = false;
    bool m_isVisible = false;
    bool m_isCloseEnabled = true;
    bool m_isTitleEnabled = true;
    bool m_isModal = true;
    bool m_isTransparent = false;
    int m_screenAnimation = 0;
    QString m_title;
    QString m_styleSheet;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_autoHide = 0;
    int m_defaultFocusItemId = -1;
    QByteArray m_i18nFonts;
    int m_closeBtnSize = 36;
    QMap<QString, QFont> m_fontMap;
    QGraphicsItem *m_firstFocusItem = nullptr;
    QGraphicsItem *m_defaultFocusItem = nullptr;
    QTimer *m_autoHideTimer = nullptr;
    QSize m_popupSize { -1, -1 };
    QPoint m_popupPos { 0, 0 };
    int m_itemCount = 0;
};

#endif
