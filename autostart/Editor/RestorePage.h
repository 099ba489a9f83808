#ifndef RESTOREPAGE_H
#define RESTOREPAGE_H

#include <QWidget>

class DownloadPasswordPage;
class QLabel;
class QPushButton;

// The settings panel's factory restore, after the download password when
// the project asks for it. The clock moves to UTC keeping its reading; a
// restore that fails gives the panel its zone back.
class RestorePage : public QWidget
{
    Q_OBJECT

public:
    explicit RestorePage(QWidget *parent = nullptr);

    QPushButton *restoreButton() const { return m_restoreButton; }
    DownloadPasswordPage *passwordPrompt() const { return m_passwordPrompt; }

signals:
    void goback();
    // The board restored itself: the supervisor ends.
    void restored();

public slots:
    void slot_applyBtnClicked();
    void slot_passwdOkClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QLabel *m_questionLabel;
    QPushButton *m_restoreButton;
    DownloadPasswordPage *m_passwordPrompt;
};

#endif
