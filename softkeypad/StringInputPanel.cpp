/*
 * Builds the text keyboard and turns presses into text or key codes according to the current mode.
 * Character keys go through slot_map to the signal mapper, which holds a string for each key and
 * hands it to slot_sendContent; control keys have slots of their own. Relabelling keys therefore
 * has to end in remap, or they would go on sending their old text. In pinyin mode the letters
 * being composed live in the text of the bar's pinyin key, followed by a "|", while m_candidates
 * keeps the list found for them. Showing the panel puts it back to lower-case English.
 */
#include "StringInputPanel.h"

#include "ChinesePanel.h"
#include "ControlButton.h"
#include "HMIMetaInfo.h"
#include "InputLine.h"
#include "KeyButton.h"
#include "MoveButton.h"
#include "XYInput.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalMapper>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

enum LetterTexts { LowerCase, UpperCase, PinyinTexts, SymbolTexts };

// The indices follow the key rows: 0 to 9, 10 to 18 and 19 to 25. kUpper and symbolTable() must
// keep the same 26 positions, since setLetterTexts reads them by key index.
const QString kLower = QStringLiteral("qwertyuiopasdfghjklzxcvbnm");
const QString kUpper = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");

const QStringList &symbolTable()
{
    // A single "&" in a button's text marks a mnemonic and is not drawn, so the ampersand is
    // stored doubled and made single again when it is sent.
    static const QStringList symbols = {
        QStringLiteral("~"), QStringLiteral("!"), QStringLiteral("@"), QStringLiteral("#"), QStringLiteral("$"),
        QStringLiteral("%"), QStringLiteral("^"), QStringLiteral("&&"), QStringLiteral("*"), QStringLiteral("|"),
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("{"),
        QStringLiteral("}"), QStringLiteral(":"), QStringLiteral("\""), QStringLiteral("/"), QStringLiteral(">"),
        QStringLiteral("?"), QStringLiteral("_"), QStringLiteral("="), QStringLiteral("\\"), QStringLiteral("'"),
        QStringLiteral(";")};
    return symbols;
}

// Counts letters without the trailing "|": a 30th letter is still taken, a 31st is dropped.
constexpr int kMaxComposition = 30;

} // namespace

StringInputPanel::StringInputPanel(InputContext *context, QWidget *parent)
    : BaseInputPanel(context, parent)
    , m_pinyinEngine(new XYInput(this))
{
    build();
}

StringInputPanel::StringInputPanel(InputContext *context, const QString &dictionaryPath, QWidget *parent)
    : BaseInputPanel(context, parent)
    , m_pinyinEngine(new XYInput(dictionaryPath, this))
{
    build();
}

void StringInputPanel::build()
{
    m_keyMapper = new QSignalMapper(this);
    m_shiftKey = new ControlButton(this);
    m_spaceKey = new ControlButton(this);
    m_enterKey = new ControlButton(this, true);
    m_bspKey = new ControlButton(this);
    m_languageKey = new ControlButton(QStringLiteral("EN/CH"), this);
    m_symbolsKey = new ControlButton(QStringLiteral("#?!"), this);
    m_clearKey = new ControlButton(QStringLiteral("Clr"), this);
    m_chinesePanel = new ChinesePanel(this);
    m_bspKey->setAutoRepeat(true);
    m_enterKey->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_enterKey->setIcon(QIcon(QStringLiteral(":/images/enter.svg")));
    m_enterKey->setIconSize(QSize(50, 50));
    m_bspKey->setIcon(QIcon(QStringLiteral(":/images/bsp.svg")));
    m_bspKey->setIconSize(QSize(50, 50));

    auto *column = new QVBoxLayout(this);
    // The panel takes exactly its layout's size hint, so showing or hiding the candidate bar
    // resizes it and adjustPos has to follow.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    auto *grid = new QGridLayout;
    grid->setSpacing(1);
    column->addLayout(grid);
    column->addWidget(m_chinesePanel);
    m_chinesePanel->hide();

    grid->addLayout(lineRow(), 0, 0, 1, 10);
    for (int i = 0; i < 10; ++i) {
        m_digitKeys[i] = new KeyButton(QString::number((i + 1) % 10), this);
        grid->addWidget(m_digitKeys[i], 1, i);
    }
    // The last row starts at column 1, because column 0 belongs to shift: letter 19 goes to 19 -
    // 18 = 1 and letter 25 to 7, next to enter at 8.
    for (int i = 0; i < 26; ++i) {
        m_letterKeys[i] = new KeyButton(kLower.at(i), this);
        if (i < 10)
            grid->addWidget(m_letterKeys[i], 2, i);
        else if (i < 19)
            grid->addWidget(m_letterKeys[i], 3, i - 10);
        else
            grid->addWidget(m_letterKeys[i], 4, i - 18);
    }
    const char *const extras[3] = {"<", ".", ","};
    for (int i = 0; i < 3; ++i) {
        m_extraKeys[i] = new KeyButton(QString::fromLatin1(extras[i]), this);
        m_extraKeys[i]->hide();
    }
    grid->addWidget(m_bspKey, 3, 9);
    // Shift and "<" share one cell, as do the language key and ",": slot_clickChar hides one of
    // each pair when it shows the other.
    grid->addWidget(m_shiftKey, 4, 0);
    grid->addWidget(m_extraKeys[0], 4, 0);
    grid->addWidget(m_enterKey, 4, 8, 1, 2);
    grid->addWidget(m_languageKey, 5, 0);
    grid->addWidget(m_extraKeys[2], 5, 0);
    grid->addWidget(m_clearKey, 5, 1);
    grid->addWidget(m_extraKeys[1], 5, 1);
    grid->addWidget(m_spaceKey, 5, 2, 1, 6);
    grid->addWidget(m_symbolsKey, 5, 8);
    grid->addWidget(m_moveButton, 5, 9);

    QList<KeyButton *> mapped;
    for (KeyButton *key : m_digitKeys)
        mapped.append(key);
    for (KeyButton *key : m_letterKeys)
        mapped.append(key);
    for (KeyButton *key : m_extraKeys)
        mapped.append(key);
    for (int i = 0; i < ChinesePanel::kPageSize; ++i)
        mapped.append(m_chinesePanel->candidateKey(i));
    // Presses go to slot_map rather than straight to the mapper, so that a locked key can be
    // stopped first.
    for (KeyButton *key : mapped)
        connect(key, &QPushButton::pressed, this, &StringInputPanel::slot_map);
    connect(m_keyMapper, &QSignalMapper::mappedString, this, &StringInputPanel::slot_sendContent);
    connect(m_shiftKey, &QPushButton::pressed, this, &StringInputPanel::slot_clickCapslock);
    connect(m_enterKey, &QPushButton::pressed, this, &StringInputPanel::slot_clickEnter);
    connect(m_bspKey, &QPushButton::pressed, this, &StringInputPanel::slot_clickBsp);
    connect(m_languageKey, &QPushButton::pressed, this, &StringInputPanel::slot_clickSwitch);
    connect(m_symbolsKey, &QPushButton::pressed, this, &StringInputPanel::slot_clickChar);
    connect(m_clearKey, &QPushButton::pressed, this, &StringInputPanel::slot_clickClr);
    connect(m_spaceKey, &QPushButton::pressed, this, &StringInputPanel::slot_clickSpace);
    connect(m_chinesePanel->pinyinKey(), &QPushButton::pressed, this, &StringInputPanel::slot_clickPinyin);
    connect(m_chinesePanel->prevPageKey(), &QPushButton::pressed, this, &StringInputPanel::slot_previouePage);
    connect(m_chinesePanel->nextPageKey(), &QPushButton::pressed, this, &StringInputPanel::slot_nextPage);
    // Comes last, because it relabels keys and then reads the text of every digit, letter and
    // extra key for the mapper.
    setLetterTexts(LowerCase);
}

// The mapper stores a copy of each string and does not look at the key again. On the symbols page
// letter key 7 changes from "i" to "&&", and its mapping has to change with it.
void StringInputPanel::remap()
{
    QList<KeyButton *> keys;
    for (KeyButton *key : m_digitKeys)
        keys.append(key);
    for (KeyButton *key : m_letterKeys)
        keys.append(key);
    for (KeyButton *key : m_extraKeys)
        keys.append(key);
    for (KeyButton *key : keys)
        m_keyMapper->setMapping(key, key->text() == QLatin1String("&") ? QStringLiteral("&&") : key->text());
}

void StringInputPanel::setLetterTexts(int kind)
{
    for (int i = 0; i < 26; ++i) {
        QString text;
        switch (kind) {
        case UpperCase:
            text = kUpper.at(i);
            break;
        case SymbolTexts:
            text = symbolTable().at(i);
            break;
        default:
            text = kLower.at(i);
            break;
        }
        m_letterKeys[i]->setText(text);
    }
    switch (kind) {
    case LowerCase:
    case UpperCase:
        m_shiftKey->setEnabled(true);
        m_symbolsKey->setEnabled(true);
        m_symbolsKey->setText(QStringLiteral("#?!"));
        if (kind == LowerCase)
            m_languageKey->setText(QStringLiteral("EN/CH"));
        m_chinesePanel->hide();
        break;
    case PinyinTexts:
        // Capitals have no part in a composition, which takes only the letters of kLower; the keys
        // show lower case through the default branch above.
        m_shiftKey->setEnabled(false);
        m_symbolsKey->setEnabled(true);
        m_symbolsKey->setText(QStringLiteral("#?!"));
        m_languageKey->setText(QStringLiteral("CH/EN"));
        break;
    case SymbolTexts:
        m_shiftKey->setEnabled(true);
        m_symbolsKey->setText(QStringLiteral("Back"));
        m_chinesePanel->hide();
        break;
    }
    remap();
}

bool StringInputPanel::locked(QObject *key) const
{
    const auto *button = qobject_cast<HPushButton *>(key);
    return button && button->pressLock();
}

bool StringInputPanel::isPortrait()
{
    const int rotation = HMIMetaInfo::rotateX();
    return rotation == 1 || rotation == 3;
}

// Takes the key from sender(), so it has to be called by a key's signal. map() then leads to
// slot_sendContent.
void StringInputPanel::slot_map()
{
    QObject *key = sender();
    if (!key || locked(key))
        return;
    m_keyMapper->map(key);
}

void StringInputPanel::searchComposition(const QString &letters)
{
    m_candidates = m_pinyinEngine->searchCandidates(letters, 200);
    // Letters without a match are still being composed, so the reset passes false; the places that
    // end a composition pass true.
    if (!m_candidates.isEmpty())
        m_chinesePanel->showCandidates(m_candidates, m_keyMapper);
    else
        m_chinesePanel->resetBar(m_keyMapper, false);
}

// Outside pinyin mode the text is committed at once. In pinyin mode a digit picks a candidate, a
// lower-case letter extends the composition, and other text ends it and is committed itself, such
// as a capital "A" from a physical keyboard.
void StringInputPanel::slot_sendContent(const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_mode != Pinyin) {
        emit textGenerated(text == QLatin1String("&&") ? QStringLiteral("&") : text);
        return;
    }
    if (text.length() == 1 && QStringLiteral("0123456789").contains(text)) {
        if (m_chinesePanel->isIdle()) {
            emit textGenerated(text);
            return;
        }
        // A digit with no word behind it is swallowed: the composition stays and nothing is
        // committed.
        const QString word = m_chinesePanel->candidateAt(text.toInt());
        if (!word.isEmpty()) {
            m_candidates.clear();
            m_chinesePanel->resetBar(m_keyMapper, true);
            emit textGenerated(word);
        }
        return;
    }
    if (text.length() == 1 && kLower.contains(text)) {
        KeyButton *pinyinKey = m_chinesePanel->pinyinKey();
        QString letters = pinyinKey->text();
        // Takes off the "|": with "ni|" shown, "h" gives "nih|". An empty text stays empty, so the
        // first letter needs no case of its own.
        letters.chop(1);
        if (letters.length() < kMaxComposition) {
            m_candidates.clear();
            letters += text;
            pinyinKey->setText(letters + QLatin1Char('|'));
            searchComposition(letters);
        }
        if (m_chinesePanel->isHidden()) {
            m_chinesePanel->show();
            emit adjustPos();
        }
        return;
    }
    m_candidates.clear();
    m_chinesePanel->resetBar(m_keyMapper, true);
    emit textGenerated(text == QLatin1String("&&") ? QStringLiteral("&") : text);
}

void StringInputPanel::slot_clickCapslock()
{
    if (locked(m_shiftKey))
        return;
    m_capsLock = !m_capsLock;
    setLetterTexts(m_capsLock ? UpperCase : LowerCase);
    // setLetterTexts has just written EN/CH, which does not fit when the mode is pinyin.
    if (!m_capsLock)
        m_languageKey->setText(m_mode == Pinyin ? QStringLiteral("CH/EN") : QStringLiteral("EN/CH"));
    m_languageKey->setEnabled(!m_capsLock);
}

void StringInputPanel::slot_clickBsp()
{
    KeyButton *pinyinKey = m_chinesePanel->pinyinKey();
    if (m_mode == Pinyin && !pinyinKey->text().isEmpty()) {
        QString letters = pinyinKey->text();
        // Removes the "|" and the last letter: "nih|" becomes "ni" and is shown as "ni|", while
        // "n|" becomes empty and ends the composition.
        letters.chop(2);
        if (!letters.isEmpty()) {
            pinyinKey->setText(letters + QLatin1Char('|'));
            m_candidates.clear();
            searchComposition(letters);
        } else {
            m_candidates.clear();
            m_chinesePanel->resetBar(m_keyMapper, true);
        }
    } else {
        emit characterGenerated(QChar(8));
    }
    emit adjustPos();
}

// Hides first, so the panel is already gone when receivers get the return code. Pending pinyin is
// not committed; showEvent resets the bar at the next opening.
void StringInputPanel::slot_clickEnter()
{
    hide();
    emit characterGenerated(QChar(13));
}

void StringInputPanel::slot_clickSwitch()
{
    if (locked(m_languageKey))
        return;
    if (m_mode == English) {
        m_previousMode = English;
        m_mode = Pinyin;
        setLetterTexts(PinyinTexts);
    } else if (m_mode == Pinyin) {
        // The letter keys already show lower case, so only the bar, shift and the label have to
        // change.
        m_chinesePanel->hide();
        m_previousMode = Pinyin;
        m_mode = English;
        m_shiftKey->setEnabled(true);
        m_languageKey->setText(QStringLiteral("EN/CH"));
    } else {
        if (m_previousMode == English) {
            setLetterTexts(m_capsLock ? UpperCase : LowerCase);
            m_mode = English;
        } else {
            setLetterTexts(PinyinTexts);
            m_mode = Pinyin;
        }
        m_previousMode = Symbols;
    }
    emit adjustPos();
}

void StringInputPanel::slot_clickChar()
{
    if (locked(m_symbolsKey))
        return;
    if (m_mode != Symbols) {
        setLetterTexts(SymbolTexts);
        // Remembered for the way back, where it decides between the English and the pinyin
        // letters.
        m_previousMode = m_mode;
        m_mode = Symbols;
        m_shiftKey->hide();
        m_languageKey->hide();
        for (KeyButton *key : m_extraKeys)
            key->show();
    } else {
        if (m_previousMode == English) {
            setLetterTexts(m_capsLock ? UpperCase : LowerCase);
            m_mode = English;
        } else {
            setLetterTexts(PinyinTexts);
            m_mode = Pinyin;
            m_candidates.clear();
            m_chinesePanel->resetBar(m_keyMapper, true);
        }
        m_previousMode = Symbols;
        m_shiftKey->show();
        m_languageKey->show();
        for (KeyButton *key : m_extraKeys)
            key->hide();
        m_symbolsKey->setText(QStringLiteral("#?!"));
    }
    // Hidden keys change the panel's size: the context places it again.
    emit adjustPos();
}

void StringInputPanel::slot_clickClr()
{
    if (!locked(m_clearKey))
        emit characterGenerated(QChar(127));
}

void StringInputPanel::slot_clickSpace()
{
    if (!locked(m_spaceKey))
        emit characterGenerated(QChar(32));
}

// Commits the raw letters, for Latin text typed in pinyin mode: "abc|" gives "abc". They are
// copied before the bar is reset, and the commit comes last, when the composition is already
// closed.
void StringInputPanel::slot_clickPinyin()
{
    KeyButton *pinyinKey = m_chinesePanel->pinyinKey();
    if (locked(pinyinKey))
        return;
    QString letters = pinyinKey->text();
    letters.chop(1);
    if (letters.isEmpty())
        return;
    m_candidates.clear();
    m_chinesePanel->resetBar(m_keyMapper, true);
    pinyinKey->setText(QString());
    emit textGenerated(letters);
}

void StringInputPanel::slot_previouePage()
{
    if (!locked(m_chinesePanel->prevPageKey()))
        m_chinesePanel->previousCandidatePage(m_keyMapper);
}

void StringInputPanel::slot_nextPage()
{
    if (!locked(m_chinesePanel->nextPageKey()))
        m_chinesePanel->nextCandidatePage(m_candidates, m_keyMapper);
}

void StringInputPanel::slot_textEdited(const QString &text)
{
    if (m_tipText.isEmpty() || !isVisible())
        return;
    // What follows the slash is the limit: with the tip "3/20" and four characters typed the label
    // reads "4/20"; a tip of "20" gives the same.
    const int slash = m_tipText.indexOf(QLatin1Char('/'));
    const QString limit = slash < 0 ? m_tipText : m_tipText.mid(slash + 1);
    const QPoint at = m_inputEdit->mapToGlobal(QPoint(0, 0)) + QPoint(-2, m_inputEdit->height() - 16);
    QToolTip::showText(at, QStringLiteral("%1/%2").arg(text.length()).arg(limit));
}

// Physical keys take the same slots as the drawn ones, so the mode counts for them too. The base
// handler is not called, so keys without printable text, such as Escape, end here instead of going
// on to the parent widget.
void StringInputPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        slot_clickSpace();
        break;
    case Qt::Key_Backspace:
        slot_clickBsp();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        slot_clickEnter();
        break;
    case Qt::Key_PageUp:
        slot_previouePage();
        break;
    case Qt::Key_PageDown:
        slot_nextPage();
        break;
    case Qt::Key_CapsLock:
        slot_clickCapslock();
        break;
    default:
        // Control characters (Ctrl+A gives 0x01) are no text for a tag.
        if (!event->text().isEmpty() && event->text().at(0).isPrint())
            slot_sendContent(event->text());
        break;
    }
}

// Puts labels, visible keys and mode back to the start before the base class handles the event.
// setLetterTexts does not touch the language key's enabled state, so after a caps lock left on it
// has to be enabled here.
void StringInputPanel::showEvent(QShowEvent *event)
{
    m_candidates.clear();
    m_chinesePanel->resetBar(m_keyMapper, true);
    m_capsLock = false;
    setLetterTexts(LowerCase);
    m_mode = English;
    m_previousMode = English;
    m_shiftKey->show();
    m_languageKey->show();
    m_languageKey->setEnabled(true);
    for (KeyButton *key : m_extraKeys)
        key->hide();
    BaseInputPanel::showEvent(event);
    if (isPortrait())
        emit adjustPos();
}

void StringInputPanel::hideEvent(QHideEvent *event)
{
    // From here on growth() counts the bar again, ready for the next opening.
    m_chinesePanel->hide();
    BaseInputPanel::hideEvent(event);
}

int StringInputPanel::growth() const
{
    // isHidden() is about the bar's own state, so the answer also holds while the panel itself is
    // off screen.
    if (!m_chinesePanel->isHidden())
        return 0;
    // Polishing applies the style first; otherwise a bar not yet shown could report its unstyled
    // height. A hint of 60 with the spacing of 1 from build() gives 61.
    m_chinesePanel->ensurePolished();
    return m_chinesePanel->sizeHint().height() + (layout() ? layout()->spacing() : 0);
}

// The base call comes first, because the icon colour and the minimum sizes are then read from the
// styled keys.
void StringInputPanel::setPanelStyle(const QString &styleSheet)
{
    BaseInputPanel::setPanelStyle(styleSheet);
    const QColor colour = iconColour(m_enterKey);
    const QSize enterSize = m_enterKey->minimumSize();
    const QSize bspSize = m_bspKey->minimumSize();
    const struct {
        const char *resource;
        QPushButton *key;
        QSize iconSize;
    } icons[] = {{":/images/enter.svg", m_enterKey, enterSize},
                 {":/images/bsp.svg", m_bspKey, bspSize},
                 {":/images/shift.svg", m_shiftKey, bspSize},
                 {":/images/blankspace.svg", m_spaceKey, bspSize}};
    for (const auto &icon : icons) {
        // Each pixmap is made for enter's size and shown at the key's own icon size. A null one
        // leaves the key with the icon it had.
        const QPixmap pixmap = tintedIcon(QString::fromLatin1(icon.resource), colour, enterSize);
        if (pixmap.isNull())
            continue;
        icon.key->setIcon(pixmap);
        icon.key->setIconSize(icon.iconSize);
    }
    const QPixmap move = tintedIcon(QStringLiteral(":/images/move.svg"), colour, enterSize);
    if (!move.isNull())
        m_moveButton->setPixmap(move);
}
