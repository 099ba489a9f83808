/*
 * Builds the number panel's keys and turns taps and typed keys into characterGenerated or
 * keyRefused signals. Each button's id in the group is the code of the character it sends, so one
 * number serves for lookup, for the offered check and for the signal. Taps come in through
 * slot_buttonClicked, typed keys through keyPressEvent, and both reach type() for keys other than
 * Backspace and Enter.
 */
#include "NumberInputPanel.h"

#include "ControlButton.h"
#include "KeyButton.h"
#include "MoveButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kClear = 127;

} // namespace

NumberInputPanel::NumberInputPanel(InputContext *context, QWidget *parent)
    : BaseInputPanel(context, parent)
    , m_limitLabel(new QLabel(this))
    , m_bspKey(new ControlButton(this))
    , m_clearKey(new ControlButton(this))
    , m_enterKey(new ControlButton(this, true))
    , m_keyGroup(new QButtonGroup(this))
{
    m_limitLabel->setObjectName(QStringLiteral("limitLabel"));
    m_limitLabel->hide();
    // A held key reports a press again at each repeat, and slot_buttonClicked passes Backspace on
    // without asking pressLock, so holding it goes on deleting.
    m_bspKey->setAutoRepeat(true);
    m_enterKey->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    grid->addWidget(m_limitLabel, 0, 0, 1, 4);
    grid->addLayout(lineRow(), 1, 0, 1, 4);
    const char *const rows[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"0", "+/-", "."}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QString text = QString::fromLatin1(rows[row][column]);
            auto *key = new KeyButton(text, this);
            key->setProperty("offered", true);
            // The sign key is filed under '-' rather than its label's first character, '+'; any
            // other key takes its label's character, so "7" gets 55.
            const int id = text == QLatin1String("+/-") ? '-' : text.at(0).unicode();
            m_keyGroup->addButton(key, id);
            // Grid rows 0 and 1 hold the hint and the input line, so "+/-", at row 3 and column 1
            // of the table, lands in grid row 5.
            grid->addWidget(key, row + 2, column);
        }
    }
    m_keyGroup->addButton(m_bspKey, kBackspace);
    m_keyGroup->addButton(m_clearKey, kClear);
    m_keyGroup->addButton(m_enterKey, kEnter);
    grid->addWidget(m_bspKey, 2, 3);
    grid->addWidget(m_clearKey, 3, 3);
    grid->addWidget(m_enterKey, 4, 3);
    grid->addWidget(m_moveButton, 5, 3);
    connect(m_keyGroup, &QButtonGroup::idPressed, this, &NumberInputPanel::slot_buttonClicked);
}

// Null for an id that no button has.
QPushButton *NumberInputPanel::key(int id) const
{
    return qobject_cast<QPushButton *>(m_keyGroup->button(id));
}

void NumberInputPanel::offerKeys(bool point, bool sign)
{
    offerKey('.', point);
    offerKey('-', sign);
}

// Not disabled: a disabled key's press would go nowhere in a panel that a
// scene holds, and the tap would pass without a word.
void NumberInputPanel::offerKey(int id, bool offered)
{
    // The button is there: offerKeys asks only for '.' and '-', which the constructor makes.
    QAbstractButton *key = m_keyGroup->button(id);
    if (key->property("offered").toBool() == offered)
        return;
    key->setProperty("offered", offered);
    // A style sheet rule that depends on a property is not evaluated again when the property
    // changes; taking the style off and on makes it so.
    key->style()->unpolish(key);
    key->style()->polish(key);
    key->update();
}

bool NumberInputPanel::offers(int id) const
{
    // Only the character keys are ever withheld: Backspace, clear and Enter
    // always act.
    const QAbstractButton *key = m_keyGroup->button(id);
    // The control keys never get the property, so the invalid value counts as offered; so does an
    // id without a button.
    const QVariant offered = key ? key->property("offered") : QVariant();
    return !offered.isValid() || offered.toBool();
}

void NumberInputPanel::type(int id)
{
    if (!offers(id)) {
        emit keyRefused(QChar(id));
        return;
    }
    emit characterGenerated(QChar(id));
}

void NumberInputPanel::slot_buttonClicked(int id)
{
    if (id == kBackspace) {
        emit characterGenerated(QChar(kBackspace));
        return;
    }
    if (id == kEnter) {
        // The character goes out before hide(), so directly connected receivers handle Enter while
        // the panel is still up.
        emit characterGenerated(QChar(kEnter));
        hide();
        return;
    }
    // Digits, sign, point and clear pass through this lock; Backspace and Enter have returned
    // above.
    const auto *key = qobject_cast<HPushButton *>(m_keyGroup->button(id));
    if (key && key->pressLock())
        return;
    type(id);
}

void NumberInputPanel::keyPressEvent(QKeyEvent *event)
{
    int id = -1;
    const int code = event->key();
    // Qt's key codes for digits, minus and point equal their character codes, so they serve as ids
    // unchanged.
    if (code == '-' || code == '.' || (code >= '0' && code <= '9'))
        id = code;
    else if (code == Qt::Key_Backspace)
        id = kBackspace;
    else if (code == Qt::Key_Return || code == Qt::Key_Enter)
        id = kEnter;
    else if (code == Qt::Key_Delete)
        id = kClear;
    // Other keys end here: the base handler, which would ignore the event and so let it go on to
    // the parent, is not called.
    if (id < 0)
        return;
    // A typed key is no press: the lock of a key held by a finger must not swallow it.
    if (id == kBackspace || id == kEnter) {
        slot_buttonClicked(id);
        return;
    }
    type(id);
}

void NumberInputPanel::setTipText(const QString &text)
{
    // Every opening sets the hint: the same one needs no new layout.
    if (text == tipText() && m_limitLabel->isHidden() == text.isEmpty())
        return;
    BaseInputPanel::setTipText(text);
    m_limitLabel->setText(text);
    m_limitLabel->setVisible(!text.isEmpty());
    // The hint's row comes and goes with its text, so the panel takes the size its layout now
    // wants.
    adjustSize();
}

void NumberInputPanel::setPanelStyle(const QString &styleSheet)
{
    BaseInputPanel::setPanelStyle(styleSheet);
    // Read after the base has been given the sheet, since colour and sizes are taken from the
    // Enter key. Each icon below is replaced only if its pixmap could be made; otherwise the key
    // keeps what it had.
    const QColor colour = iconColour(m_enterKey);
    const QSize enterSize = m_enterKey->minimumSize();
    const QPixmap enter = tintedIcon(QStringLiteral(":/images/enter.svg"), colour, QSize(50, 50));
    if (!enter.isNull()) {
        m_enterKey->setIcon(enter);
        m_enterKey->setIconSize(enterSize);
    }
    const QPixmap clear = tintedIcon(QStringLiteral(":/images/clear.svg"), colour, enterSize);
    if (!clear.isNull()) {
        m_clearKey->setIcon(clear);
        m_clearKey->setIconSize(m_clearKey->minimumSize());
    }
    const QPixmap bsp = tintedIcon(QStringLiteral(":/images/bsp.svg"), colour, enterSize);
    if (!bsp.isNull()) {
        m_bspKey->setIcon(bsp);
        m_bspKey->setIconSize(m_bspKey->minimumSize());
    }
    const QPixmap move = tintedIcon(QStringLiteral(":/images/move.svg"), colour, enterSize);
    if (!move.isNull())
        m_moveButton->setPixmap(move);
}
