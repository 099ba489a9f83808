#ifndef STARTSCREENPAGE_H
#define STARTSCREENPAGE_H

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// The settings panel's start screen: the project's screens in their stored
// order ("ScreenList", the first starts); Apply moves the chosen one to the
// front and tells the runtime ("ScreenListChange").
class StartScreenPage : public QWidget
{
    Q_OBJECT

public:
    explicit StartScreenPage(QWidget *parent = nullptr);

    QComboBox *screenBox() const { return m_screenBox; }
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

    QStringList m_screenList;
    QLabel *m_label;
    QComboBox *m_screenBox;
    QPushButton *m_applyButton;
};

#endif
