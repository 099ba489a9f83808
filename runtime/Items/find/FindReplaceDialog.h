#ifndef FINDREPLACEDIALOG_H
#define FINDREPLACEDIALOG_H

#include "QSSDialog.h"

class QLabel;
class QSSCheckBox;
class QSSLineEdit;
class QSSPushButton;

// The modeless find-and-replace dialog of the program editor: the search
// and replace texts with three options, handed on as findNext, replaceNext
// and replaceAll; the caller searches and replaces. Cancel only hides it,
// and it comes back with its last texts and options.
class FindReplaceDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit FindReplaceDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QSize sizeHint() const override;
    // Focuses and selects the search text, shows, activates and raises the dialog.
    void showAndFocus();

    QSSLineEdit *searchField() const { return m_text; }
    QSSLineEdit *replaceField() const { return m_replaceText; }
    // Replace and Replace All offered (on) or shown disabled, while the text
    // searched may not be changed.
    void setReplaceEnabled(bool on);

signals:
    void findNext(const QString &text, bool backward, bool caseSensitive, bool wholeWords);
    void replaceNext(const QString &findText, const QString &replaceText, bool backward, bool caseSensitive,
                     bool wholeWords);
    void replaceAll(const QString &findText, const QString &replaceText, bool backward, bool caseSensitive,
                    bool wholeWords);

public slots:
    void slot_findNext();
    void slot_replaceNext();
    void slot_replaceAll();
    void verifyText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_findWhat;
    QLabel *m_replaceWith;
    QLabel *m_options;
    QSSLineEdit *m_text;
    QSSLineEdit *m_replaceText;
    QSSCheckBox *m_backward;
    QSSCheckBox *m_caseSensitive;
    QSSCheckBox *m_wholeWords;
    QSSPushButton *m_find;
    QSSPushButton *m_replace;
    QSSPushButton *m_replaceAll;
    QSSPushButton *m_cancel;
};

#endif
