#ifndef STRINGINPUTPANEL_H
#define STRINGINPUTPANEL_H

#include "BaseInputPanel.h"

#include <QStringList>

class ChinesePanel;
class ControlButton;
class KeyButton;
class QSignalMapper;
class XYInput;

// The text keyboard: digits, letters (English upper and lower case), a page
// of symbols and pinyin with its candidate bar. Characters reach the editor
// as input-method commits (textGenerated), control keys as key codes.
class StringInputPanel : public BaseInputPanel
{
    Q_OBJECT

public:
    enum Mode { English = 0, Symbols = 1, Pinyin = 2 };

    explicit StringInputPanel(InputContext *context, QWidget *parent = nullptr);
    // With the dictionary at `dictionaryPath` instead of the program folder's.
    StringInputPanel(InputContext *context, const QString &dictionaryPath, QWidget *parent);

    void setPanelStyle(const QString &styleSheet) override;
    // The candidate bar's height while it is hidden: the pinyin mode shows it
    // at the first letter.
    int growth() const override;

    int mode() const { return m_mode; }
    bool capsLock() const { return m_capsLock; }
    ChinesePanel *candidateBar() const { return m_chinesePanel; }
    XYInput *pinyinEngine() const { return m_pinyinEngine; }
    QStringList candidates() const { return m_candidates; }
    KeyButton *letterKey(int index) const { return m_letterKeys[index]; }
    KeyButton *digitKey(int index) const { return m_digitKeys[index]; }
    ControlButton *shiftKey() const { return m_shiftKey; }
    ControlButton *languageKey() const { return m_languageKey; }
    ControlButton *symbolsKey() const { return m_symbolsKey; }
    ControlButton *enterKey() const { return m_enterKey; }
    ControlButton *bspKey() const { return m_bspKey; }
    ControlButton *clearKey() const { return m_clearKey; }
    ControlButton *spaceKey() const { return m_spaceKey; }
    KeyButton *extraKey(int index) const { return m_extraKeys[index]; }

signals:
    void textGenerated(const QString &text);
    void adjustPos();

private slots:
    void slot_sendContent(const QString &text);
    void slot_clickCapslock();
    void slot_clickBsp();
    void slot_clickEnter();
    void slot_clickSwitch();
    void slot_clickChar();
    void slot_clickClr();
    void slot_clickSpace();
    void slot_clickPinyin();
    void slot_previouePage();
    void slot_nextPage();
    void slot_textEdited(const QString &text);
    void slot_map();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void setLetterTexts(int kind);
    void remap();
    void searchComposition(const QString &letters);
    bool locked(QObject *key) const;
    static bool isPortrait();

    int m_mode = English;
    int m_previousMode = English;
    KeyButton *m_digitKeys[10];
    KeyButton *m_letterKeys[26];
    ControlButton *m_shiftKey;
    ControlButton *m_spaceKey;
    ControlButton *m_enterKey;
    ControlButton *m_bspKey;
    ControlButton *m_languageKey;
    ControlButton *m_symbolsKey;
    ControlButton *m_clearKey;
    KeyButton *m_extraKeys[3];
    ChinesePanel *m_chinesePanel;
    QStringList m_candidates;
    XYInput *m_pinyinEngine;
    QSignalMapper *m_keyMapper;
    bool m_capsLock = false;
};

#endif
