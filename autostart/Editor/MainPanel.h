#ifndef MAINPANEL_H
#define MAINPANEL_H

#include <QtCore/QVector>
#include <QtWidgets/QWidget>

class QButtonGroup;
class QToolButton;

// The settings panel's menu: one tool button per settings page, in a grid of
// five columns (three when the panel stands upright). A button carries its
// page id into the button group; entries the model does not offer have no
// button, and entries whose page this build does not have are shown disabled
// and say so ("Not available in this version") as a tool tip and when tapped.
class MainPanel : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        const char *text;
        const char *icon;
        int pageId;
    };

    explicit MainPanel(QWidget *parent = nullptr);

    // The menu's entries in grid order.
    static const QVector<Entry> &entries();

    // Rebuilds the grid (after a rotation).
    void initLayout();
    void setDownloadEnabled(bool enabled);
    void setWifiVisible(bool visible);
    // The entry of `pageId` leaves the menu (the page is done with).
    void removeEntry(int pageId);
    QButtonGroup *buttonGroup() const { return m_group; }
    // The button of a menu entry by its text ("Reboot"), or null.
    QToolButton *button(const char *text) const;
    static QString unavailableText();

signals:
    void pageRequested(int pageId);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isOffered(const Entry &entry, int deviceType);
    void retranslate();
    void fitLabels();

    static constexpr int kLabelPadding = 8;
    static constexpr int kSmallestLabelPixels = 8;

    QVector<QToolButton *> m_buttons;   // one per entry, null when not offered
    QButtonGroup *m_group;
};

#endif
