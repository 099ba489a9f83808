#ifndef ABOUTPROTOCOLPAGE_H
#define ABOUTPROTOCOLPAGE_H

#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

// The panel's open-source statement: the licence its Qt library is used
// under (read from "LICENSE.LGPL" in the supervisor's working folder),
// where the Qt sources are published, and the other outside libraries with
// their licences ("LICENSE.LIBRARIES" there, collected from Debian's
// copyright files at build time). Opening the page always shows the
// licence first.
class AboutProtocolPage : public QWidget
{
    Q_OBJECT

public:
    enum Shown { QtSources = 0, OtherLibraries = 1, Licence = 2 };

    explicit AboutProtocolPage(QWidget *parent = nullptr);

    QTextEdit *textView() const { return m_textView; }
    QPushButton *qtLinkButton() const { return m_qtLinkButton; }
    QPushButton *commercialLinkButton() const { return m_commercialLinkButton; }
    QPushButton *licenceButton() const { return m_licenceButton; }
    int shownText() const { return m_shownText; }

public slots:
    void slot_click1(bool checked);
    void slot_click2(bool checked);
    void slot_click3(bool checked);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void showLicence();
    // A statement file of the working folder, or the page's error text.
    void showFile(const QString &name);

    QTextEdit *m_textView;
    QLabel *m_headingLabel;
    QPushButton *m_qtLinkButton;
    QPushButton *m_commercialLinkButton;
    QPushButton *m_licenceButton;
    int m_shownText = QtSources;
};

#endif
