/*
 * Shows pinyin candidates in pages of eight keys and keeps the caller's signal mapper in step, so
 * that a key maps to the word it displays. The candidate list stays with the caller: m_lastIndex
 * is the position in it of the last word placed, and m_pages holds the words of the pages up to
 * the current one. Paging forward reads on from m_lastIndex and so needs the list given to
 * showCandidates; paging back uses the stored words.
 */
#include "ChinesePanel.h"

#include "ControlButton.h"
#include "KeyButton.h"

#include <QHBoxLayout>
#include <QSignalMapper>
#include <QVBoxLayout>

ChinesePanel::ChinesePanel(QWidget *parent)
    : QWidget(parent)
    , m_pinyinKey(new KeyButton(this))
    , m_prevPageKey(new ControlButton(QStringLiteral("<---"), this))
    , m_nextPageKey(new ControlButton(QStringLiteral("--->"), this))
{
    setFocusPolicy(Qt::NoFocus);
    m_prevPageKey->setEnabled(false);
    m_nextPageKey->setEnabled(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(m_pinyinKey);
    auto *row = new QHBoxLayout;
    row->setSpacing(1);
    row->addWidget(m_prevPageKey);
    // A reference to the pointer, so that the new key lands in the array itself.
    for (KeyButton *&key : m_candidateKeys) {
        key = new KeyButton(this);
        row->addWidget(key);
    }
    row->addWidget(m_nextPageKey);
    column->addLayout(row);
}

void ChinesePanel::setKey(int index, const QString &word, QSignalMapper *mapper)
{
    KeyButton *key = m_candidateKeys[index];
    // The label is numbered from 1 but the mapping holds the bare word: index 0 with "ni" shows
    // "1.ni" and maps to "ni". An empty word also drops the mapping, so a blank key sends nothing.
    key->setText(word.isEmpty() ? QString() : QStringLiteral("%1.%2").arg(index + 1).arg(word));
    if (word.isEmpty())
        mapper->removeMappings(key);
    else
        mapper->setMapping(key, word);
}

void ChinesePanel::resetBar(QSignalMapper *mapper, bool clearPinyin)
{
    if (!mapper)
        return;
    m_page = 0;
    for (int i = 0; i < kPageSize; ++i)
        setKey(i, QString(), mapper);
    if (clearPinyin) {
        m_pinyinKey->setText(QString());
        m_idle = true;
    }
    m_prevPageKey->setEnabled(false);
    m_nextPageKey->setEnabled(false);
    m_pages.clear();
    m_lastIndex = -1;
}

QStringList ChinesePanel::fillPage(const QStringList &list, QSignalMapper *mapper, bool fitWidths)
{
    QStringList words;
    int widthSum = 0;
    const int unit = m_pinyinKey->minimumWidth();
    int i = 0;
    // With 20 words the first page ends at m_lastIndex 7, the second at 15, and the third takes
    // four words and ends at 19, where the next key goes off.
    for (; i < kPageSize && m_lastIndex < list.size() - 1; ++i) {
        ++m_lastIndex;
        const QString word = list.at(m_lastIndex);
        setKey(i, word, mapper);
        if (fitWidths) {
            KeyButton *key = m_candidateKeys[i];
            const int textWidth = key->fontMetrics().horizontalAdvance(key->text());
            key->setMinimumWidth(qMax(unit, textWidth));
            widthSum += textWidth;
            key->setVisible(widthSum < 8 * qMax(unit, 1));
        }
        words.append(word);
    }
    for (; i < kPageSize; ++i)
        setKey(i, QString(), mapper);
    m_nextPageKey->setEnabled(m_lastIndex < list.size() - 1);
    return words;
}

void ChinesePanel::showCandidates(const QStringList &list, QSignalMapper *mapper)
{
    // An empty list leaves the bar as it was; clearing it is the work of resetBar.
    if (!mapper || list.isEmpty())
        return;
    m_idle = false;
    m_page = 0;
    m_pages.clear();
    m_lastIndex = -1;
    m_pages[0] = fillPage(list, mapper, true);
    m_prevPageKey->setEnabled(false);
}

void ChinesePanel::nextCandidatePage(const QStringList &list, QSignalMapper *mapper)
{
    if (!mapper || m_page < 0 || m_lastIndex >= list.size() - 1)
        return;
    ++m_page;
    m_pages[m_page] = fillPage(list, mapper, false);
    m_prevPageKey->setEnabled(true);
}

void ChinesePanel::previousCandidatePage(QSignalMapper *mapper)
{
    if (!mapper || m_page < 1)
        return;
    // Must precede the removal, which loses the page's size. Leaving a third page of four words
    // takes m_lastIndex from 19 to 15, so paging forward again starts at word 16.
    m_lastIndex -= m_pages.value(m_page).size();
    m_pages.remove(m_page);
    --m_page;
    m_prevPageKey->setEnabled(m_page > 0);
    m_nextPageKey->setEnabled(true);
    showPage(m_pages.value(m_page), mapper);
}

void ChinesePanel::showPage(const QStringList &words, QSignalMapper *mapper)
{
    for (int i = 0; i < kPageSize; ++i)
        setKey(i, i < words.size() ? words.at(i) : QString(), mapper);
}

QString ChinesePanel::candidateAt(int n) const
{
    // n counts from 1 like the labels; a number beyond the current page gives an empty string.
    if (m_pages.isEmpty() || n < 1 || n > m_pages.value(m_page).size())
        return QString();
    return m_pages.value(m_page).at(n - 1);
}
