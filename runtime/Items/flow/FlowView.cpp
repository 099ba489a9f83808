/*
 * Builds the editor's widgets and wires them to DiagramView, which carries out the work behind the
 * buttons. Clicks on the tool and picture buttons go straight to the diagram's slots, while the
 * index travels both ways: Return in the field sends it to the diagram, and a selection there
 * comes back through slot_SelectedChanged(). The picture buttons arrive later, from
 * setGraphListId(), each under an id by which the diagram's itemInserted signal can release it
 * again.
 */
#include "FlowView.h"

#include "DiagramView.h"
#include "PictureLoader.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "TextGraphLibrary.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QVBoxLayout>

namespace {

const QSize kButtonSize(32, 32);
const QSize kIconSize(24, 24);

} // namespace

FlowView::FlowView(QWidget *parent)
    : QSSWidget(parent)
    , m_main(new QVBoxLayout(this))
    , m_toolbar(new QHBoxLayout)
    , m_group(new QButtonGroup(this))
    , m_index(new QSSLineEdit(this))
    , m_diagram(new DiagramView(this, this))
{
    // Qt refuses to uncheck the checked button of an exclusive group, and slot_itemInserted() has
    // to do just that.
    m_group->setExclusive(false);
    QSSPushButton *newButton = toolButton(QStringLiteral("new"), QStringLiteral(":/images/item_new.png"), QString(),
                                          QKeySequence::New);
    QSSPushButton *openButton = toolButton(QStringLiteral("open"), QString(), QStringLiteral("..."), QKeySequence::Open);
    QSSPushButton *saveButton = toolButton(QStringLiteral("save"), QStringLiteral(":/images/item_save.png"), QString(),
                                           QKeySequence::Save);
    QSSPushButton *deleteButton = toolButton(QStringLiteral("delete"), QStringLiteral(":/images/item_delete.png"),
                                             QString(), QKeySequence::Delete);
    m_index->setObjectName(QStringLiteral("index"));
    m_index->setText(QStringLiteral("00"));
    m_index->setMaxLength(2);
    m_index->setFixedSize(kButtonSize);
    // The hint merely guides an on-screen keyboard; the length limit above is what the field
    // enforces.
    m_index->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_toolbar->addWidget(m_index);
    m_main->addLayout(m_toolbar);
    m_main->addWidget(m_diagram, 1);

    connect(newButton, &QPushButton::clicked, m_diagram, &DiagramView::slot_new);
    connect(openButton, &QPushButton::clicked, m_diagram, &DiagramView::slot_open);
    connect(saveButton, &QPushButton::clicked, m_diagram, &DiagramView::slot_save);
    connect(deleteButton, &QPushButton::clicked, m_diagram, &DiagramView::slot_delete);
    connect(m_index, &QLineEdit::returnPressed, this, &FlowView::slot_textChanged);
    connect(this, &FlowView::itemTextChanged, m_diagram, &DiagramView::slot_indexChanged);
    connect(m_diagram, &DiagramView::itemInserted, this, &FlowView::slot_itemInserted);
    connect(m_diagram, &DiagramView::itemSelectedChanged, this, &FlowView::slot_SelectedChanged);
    connect(m_group, &QButtonGroup::idClicked, m_diagram, &DiagramView::slot_addItem);
}

// The toolbar's buttons keep the default focus: a button without focus
// inside a screen's proxy loses its press to the scene.
QSSPushButton *FlowView::toolButton(const QString &objectName, const QString &icon, const QString &text, int key)
{
    auto *button = new QSSPushButton(text, this);
    button->setObjectName(objectName);
    if (!icon.isEmpty())
        button->setIcon(QIcon(icon));
    button->setIconSize(kIconSize);
    button->setFixedSize(kButtonSize);
    // The key travels as an int, so the header needs no QKeySequence; the cast turns it back into
    // the platform's standard shortcut.
    button->setShortcut(QKeySequence(QKeySequence::StandardKey(key)));
    m_toolbar->addWidget(button);
    return button;
}

void FlowView::setIsHorizonal(bool horizontal)
{
    // Stored for the next setGraphListId() call, which picks the layout; buttons already placed
    // stay where they are.
    m_isHorizonal = horizontal;
    update();
}

void FlowView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    setStyleSheet(sheet);
}

void FlowView::makeColumnLayout()
{
    m_columnRow = new QHBoxLayout;
    m_column = new QVBoxLayout;
    // The diagram leaves the vertical layout first, since a widget belongs to one layout at a
    // time. The new row then takes over its stretch of 1.
    m_main->removeWidget(m_diagram);
    m_columnRow->addLayout(m_column);
    m_columnRow->addWidget(m_diagram, 1);
    m_main->addLayout(m_columnRow, 1);
}

void FlowView::setGraphListId(int id)
{
    m_graphListId = id;
    if (!m_isHorizonal && !m_columnRow)
        makeColumnLayout();
    m_pictures.clear();
    const QStringList names = TextGraphLibrary::listOf(id, false);
    QBoxLayout *target = m_isHorizonal || !m_column ? static_cast<QBoxLayout *>(m_toolbar) : m_column;
    for (int i = 0; i < names.size(); ++i) {
        // One number serves as picture key and button id: if entry 2 has the value 7, a click
        // sends 7 to slot_addItem() and pictureName(7) finds the file.
        const int value = TextGraphLibrary::stateValue(id, i, false);
        m_pictures.insert(value, names.at(i));
        auto *button = new QSSPushButton(this);
        button->setIcon(QIcon(PictureLoader::load(names.at(i), kIconSize)));
        button->setIconSize(kIconSize);
        button->setCheckable(true);
        button->setFixedSize(kButtonSize);
        target->addWidget(button);
        m_group->addButton(button, value);
    }
    m_toolbar->addStretch();
    if (m_column)
        m_column->addStretch();
}

void FlowView::slot_textChanged()
{
    if (!m_index->text().isEmpty())
        emit itemTextChanged(m_index->text());
}

void FlowView::slot_itemInserted(int id)
{
    // A negative id releases nothing, and an unknown one makes button() return null below.
    if (id < 0)
        return;
    if (QAbstractButton *button = m_group->button(id))
        button->setChecked(false);
}

void FlowView::slot_SelectedChanged(const QString &text)
{
    // setText() does not fire returnPressed, so showing the selection does not echo back as an
    // index change. An empty text leaves the last index standing.
    if (!text.isEmpty())
        m_index->setText(text);
}
