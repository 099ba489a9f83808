#ifndef LANGUAGEPAGE_H
#define LANGUAGEPAGE_H

#include <QWidget>

class QPushButton;
class QRadioButton;

// The settings panel's language: Simplified Chinese, Traditional Chinese or
// English. A new choice is stored ("StartLanguage") and announced; the main
// widget loads its catalogue.
class LanguagePage : public QWidget
{
    Q_OBJECT

public:
    explicit LanguagePage(QWidget *parent = nullptr);

    QRadioButton *button(const QString &code) const;
    QPushButton *applyButton() const { return m_applyButton; }

signals:
    void goback();
    void languageChanged(const QString &code);

public slots:
    void slot_applyBtnClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QRadioButton *m_simplified;
    QRadioButton *m_traditional;
    QRadioButton *m_english;
    QPushButton *m_applyButton;
};

#endif
