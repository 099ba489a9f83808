#ifndef SCREENSAVERPAGE_H
#define SCREENSAVERPAGE_H

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

// The settings panel's idle times: minutes to the saver and to the
// backlight going off (0 to 255, 0 never). Apply stores them, hands them to
// the saver and tells the runtime ("SaverChanged").
class ScreensaverPage : public QWidget
{
    Q_OBJECT

public:
    explicit ScreensaverPage(QWidget *parent = nullptr);

    QSpinBox *saverMinutesBox() const { return m_saverMinutesBox; }
    QSpinBox *backlightMinutesBox() const { return m_backlightMinutesBox; }
    QPushButton *applyButton() const { return m_applyButton; }

signals:
    void goback();

public slots:
    void slot_btnApplyClicked();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QLabel *m_saverLabel;
    QSpinBox *m_saverMinutesBox;
    QLabel *m_backlightLabel;
    QSpinBox *m_backlightMinutesBox;
    QPushButton *m_applyButton;
};

#endif
