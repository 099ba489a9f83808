#ifndef CHINESEPANEL_H
#define CHINESEPANEL_H

#include <QMap>
#include <QStringList>
#include <QWidget>

class ControlButton;
class KeyButton;
class QSignalMapper;

// The candidate bar of the pinyin mode: the composition on its own key, one
// page of up to eight numbered candidates, and the paging keys.
class ChinesePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 8;

    explicit ChinesePanel(QWidget *parent = nullptr);

    KeyButton *pinyinKey() const { return m_pinyinKey; }
    KeyButton *candidateKey(int index) const { return m_candidateKeys[index]; }
    ControlButton *prevPageKey() const { return m_prevPageKey; }
    ControlButton *nextPageKey() const { return m_nextPageKey; }
    bool isIdle() const { return m_idle; }
    int page() const { return m_page; }

    void resetBar(QSignalMapper *mapper, bool clearPinyin);
    void showCandidates(const QStringList &list, QSignalMapper *mapper);
    void nextCandidatePage(const QStringList &list, QSignalMapper *mapper);
    void previousCandidatePage(QSignalMapper *mapper);
    QString candidateAt(int n) const;

private:
    // Fills the keys from lastIndex on; returns the page's words.
    QStringList fillPage(const QStringList &list, QSignalMapper *mapper, bool fitWidths);
    void showPage(const QStringList &words, QSignalMapper *mapper);
    void setKey(int index, const QString &word, QSignalMapper *mapper);

    KeyButton *m_pinyinKey;
    KeyButton *m_candidateKeys[kPageSize];
    ControlButton *m_prevPageKey;
    ControlButton *m_nextPageKey;
    int m_page = 0;
    int m_lastIndex = -1;
    bool m_idle = true;
    QMap<int, QStringList> m_pages;
};

#endif
