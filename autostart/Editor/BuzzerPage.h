#ifndef BUZZERPAGE_H
#define BUZZERPAGE_H

#include <QWidget>

class QCheckBox;
class QPushButton;

// The settings panel's sounds: the click beep and the continuous beep of
// unacknowledged alarms. Apply stores both, switches the board's click
// beeper and tells the runtime ("beepClickEnabled").
class BuzzerPage : public QWidget
{
    Q_OBJECT

public:
    explicit BuzzerPage(QWidget *parent = nullptr);

    QCheckBox *clickBox() const { return m_beepClickBox; }
    QCheckBox *alarmBox() const { return m_beepAlarmBox; }
    QPushButton *applyButton() const { return m_applyButton; }

signals:
    void goback();

public slots:
    void slot_applyBtnClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QCheckBox *m_beepClickBox;
    QCheckBox *m_beepAlarmBox;
    QPushButton *m_applyButton;
    bool m_beepWhenAlarm;
    bool m_beepAutoStop;
};

#endif
