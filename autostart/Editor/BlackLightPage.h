#ifndef BLACKLIGHTPAGE_H
#define BLACKLIGHTPAGE_H

#include <QWidget>

class QPushButton;
class QSlider;
class QToolButton;

// The settings panel's display brightness (30 to 100, steps of 10 on the
// buttons), shown on the display as it is chosen. Apply stores it and tells
// the runtime ("BlackLightChange"); leaving without Apply puts the stored
// brightness back.
class BlackLightPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLowest = 30;
    static constexpr int kHighest = 100;
    static constexpr int kStep = 10;

    explicit BlackLightPage(QWidget *parent = nullptr);

    int brightness() const { return m_brightness; }
    QSlider *slider() const { return m_brightnessSlider; }
    QToolButton *darkerButton() const { return m_darkerButton; }
    QToolButton *brighterButton() const { return m_brighterButton; }
    QPushButton *applyButton() const { return m_applyButton; }

signals:
    void goback();

public slots:
    void slot_subBtnClicked();
    void slot_addBtnClicked();
    void slot_sliderValueChanged(int value);
    void slot_applyBtnClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void preview(int level);

    int m_brightness = 0;
    int m_savedBrightness = 0;
    QToolButton *m_darkerButton;
    QSlider *m_brightnessSlider;
    QToolButton *m_brighterButton;
    QPushButton *m_applyButton;
    bool m_applied = false;
};

#endif
