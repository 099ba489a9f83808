#ifndef FINDDIALOG_H
#define FINDDIALOG_H

#include "QSSDialog.h"

class QLabel;
class QSSCheckBox;
class QSSLineEdit;
class QSSPushButton;

// The modeless search dialog of the document and program views: a search
// text and three options handed on as findNext; the caller searches. It
// stays alive between searches (Cancel only hides it) and comes back with
// its last text selected.
class FindDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit FindDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QSize sizeHint() const override;
    // Focuses and selects the search text, shows, activates and raises the dialog.
    void showAndFocus();

    QSSLineEdit *searchField() const { return m_text; }

signals:
    void findNext(const QString &text, bool backward, bool caseSensitive, bool wholeWords);

public slots:
    void slot_findNext();
    void verifyText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_findWhat;
    QLabel *m_options;
    QSSLineEdit *m_text;
    QSSCheckBox *m_backward;
    QSSCheckBox *m_caseSensitive;
    QSSCheckBox *m_wholeWords;
    QSSPushButton *m_find;
    QSSPushButton *m_cancel;
};

#endif
