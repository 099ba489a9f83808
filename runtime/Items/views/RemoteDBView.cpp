/*
 * Builds the search row, table and page buttons of a paged view and turns clicks into requests to
 * SQlDataManager, which is given the table. A search resets the page state and asks for a count;
 * the counted signal brings the last page number, and the page buttons then move between 0 and
 * that number. Page numbers are zero-based inside and shown from 1. A lost link overrides the
 * label, and the page remembered when it dropped is reopened once a new count arrives.
 */
#include "RemoteDBView.h"

#include "CalendarLineEdit.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "OperationRecordText.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTableView.h"
#include "SQlDataManager.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace remotedbview {

// In the order of the Button enum, because the texts, the icons and m_buttons share one index. The
// macro only marks the texts; retranslate looks them up.
const char *const kButtonTexts[5] = {
    QT_TRANSLATE_NOOP("RemoteDBView", "Search"), QT_TRANSLATE_NOOP("RemoteDBView", "First"),
    QT_TRANSLATE_NOOP("RemoteDBView", "Prev"),   QT_TRANSLATE_NOOP("RemoteDBView", "Next"),
    QT_TRANSLATE_NOOP("RemoteDBView", "Last"),
};

const char *const kButtonIcons[5] = {
    ":/images/item_search.png", ":/images/item_page_left", ":/images/item_left.png",
    ":/images/item_right.png",  ":/images/item_page_right",
};

} // namespace remotedbview

using namespace remotedbview;

RemoteDBView::RemoteDBView(RemoteDBManager *manager, QWidget *parent)
    : QSSWidget(parent)
    , m_manager(manager)
    , m_start(new CalendarLineEdit)
    , m_name(new QSSLineEdit)
    , m_end(new CalendarLineEdit)
    , m_table(new QSSTableView)
    , m_pageLabel(new QSSLabel)
{
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QSSPushButton;
        m_buttons[i]->setIcon(QIcon(QLatin1String(kButtonIcons[i])));
        m_buttons[i]->setIconSize(QSize(22, 22));
        // The untranslated text, so the object name stays the same when the language changes.
        m_buttons[i]->setObjectName(QLatin1String(kButtonTexts[i]));
        connect(m_buttons[i], &QPushButton::clicked, this, &RemoteDBView::slot_btnClicked);
    }
    // The widgets made above without a parent get one as the layouts take them in.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_start, 2);
    searchRow->addWidget(m_name, 1);
    searchRow->addWidget(m_end, 2);
    searchRow->addWidget(m_buttons[Search], 1);
    layout->addLayout(searchRow, 1);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->show();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table, 8);
    auto *pages = new QWidget;
    auto *pageRow = new QHBoxLayout(pages);
    pageRow->setSpacing(10);
    pageRow->addWidget(m_buttons[First], 2);
    pageRow->addWidget(m_buttons[Prev], 2);
    pageRow->addWidget(m_pageLabel, 1);
    pageRow->addWidget(m_buttons[Next], 2);
    pageRow->addWidget(m_buttons[Last], 2);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(pages, 1);

    const QDateTime now = UtilsHelper::getCurrentDateTime();
    m_start->setDateTime(now);
    m_end->setDateTime(now);
    const int type = HMIMetaInfo::deviceType();
    if (type == 4 || type == 16) {
        setMinimumWidth(270);
        setMaximumSize(HMIMetaInfo::screenSize());
    } else {
        setMinimumSize(340, 240);
    }
    m_data = new SQlDataManager(manager, m_table, this);
    // Answer to a count. After a link drop on page 1, a new last page of 5 reopens page 1, whereas
    // a last page of 0 leaves the view on page 0. With nothing to restore, qMin yields -1 and no
    // page is requested here.
    connect(m_data, &SQlDataManager::counted, this, [this](int last, bool) {
        m_lastPage = last;
        const int restore = qMin(m_pageToRestore, last);
        m_pageToRestore = -1;
        if (restore > 0)
            goToPage(restore);
        updateLabel();
    });
    connect(m_data, &SQlDataManager::linkChanged, this, &RemoteDBView::linkChanged);
    connect(m_name, &QLineEdit::textChanged, this, &RemoteDBView::slot_textChanged);
    connect(m_name, &QLineEdit::returnPressed, this, &RemoteDBView::writeNameTag);
    retranslate();
    fitDateBoxes();
    updateLabel();
}

bool RemoteDBView::ascending() const
{
    return m_data->ascending();
}

void RemoteDBView::setAscending(bool newestFirst)
{
    m_data->setAscending(newestFirst);
}

int RemoteDBView::rowsPerPage() const
{
    return m_data->rowsPerPage();
}

void RemoteDBView::setRowsPerPage(int rows)
{
    m_data->setRowsPerPage(rows);
}

void RemoteDBView::retranslate()
{
    for (int i = 0; i < 5; ++i)
        m_buttons[i]->setText(QCoreApplication::translate("RemoteDBView", kButtonTexts[i]));
    updateLabel();
}

// The date boxes keep the width of their whole text: the name box and the
// buttons give way first.
void RemoteDBView::fitDateBoxes()
{
    for (CalendarLineEdit *box : { m_start, m_end })
        box->setMinimumWidth(box->wholeTextWidth());
}

void RemoteDBView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::FontChange) {
        for (QSSPushButton *button : m_buttons)
            button->setFont(font());
        fitDateBoxes();
        update();
    }
    QSSWidget::changeEvent(event);
}

void RemoteDBView::slot_tagIdChanged(const QVariant &value, int, int)
{
    // Setting the text in code does not emit returnPressed, so a value coming from the tag is not
    // written back by it.
    m_name->setText(value.toString());
}

void RemoteDBView::slot_textChanged(const QString &)
{
    // The tag takes the name on Return or Search, not at every keystroke.
}

void RemoteDBView::slot_btnClicked()
{
    // Page buttons do nothing at the ends: on page 3 with last page 3, Next and Last request
    // nothing.
    QObject *from = sender();
    if (from == m_buttons[Search]) {
        // Comes before the search, which reads the box: a refused name has by then been replaced
        // by the tag's old text, and one that failed to write has been cleared.
        writeNameTag();
        search();
    } else if (from == m_buttons[First]) {
        if (m_currentPage != 0)
            goToPage(0);
    } else if (from == m_buttons[Prev]) {
        if (m_currentPage >= 1)
            goToPage(m_currentPage - 1);
    } else if (from == m_buttons[Next]) {
        if (m_currentPage < m_lastPage)
            goToPage(m_currentPage + 1);
    } else if (from == m_buttons[Last]) {
        if (m_currentPage < m_lastPage)
            goToPage(m_lastPage);
    }
}

void RemoteDBView::search()
{
    // A page remembered from a lost link belongs to the former search.
    m_pageToRestore = -1;
    m_currentPage = 0;
    m_lastPage = 0;
    updateLabel();
    m_data->count(m_name->text(), m_start->dateTime(), m_end->dateTime());
}

void RemoteDBView::goToPage(int page)
{
    m_currentPage = page;
    m_data->loadPage(page);
    updateLabel();
}

void RemoteDBView::updateLabel()
{
    // Page 4 with last page 9 reads "5/10"; before the first search the label reads "1/1".
    if (m_linkDown)
        m_pageLabel->setText(tr("No link"));
    else
        m_pageLabel->setText(QStringLiteral("%1/%2").arg(m_currentPage + 1).arg(m_lastPage + 1));
}

void RemoteDBView::linkChanged(bool up)
{
    // Equal values mean a change: up while marked down, or down while marked up. Repeated reports
    // stop here, so a second "down" cannot overwrite the remembered page.
    if (up != m_linkDown)
        return;
    m_linkDown = !up;
    if (m_linkDown) {
        // The rows went with the link: the label no longer says "2/4".
        m_pageToRestore = m_currentPage;
    } else {
        m_currentPage = 0;
        // When recount returns false the remembered page is dropped, so a later count does not
        // jump to it.
        if (!m_data->recount())
            m_pageToRestore = -1;
    }
    updateLabel();
}

void RemoteDBView::writeNameTag()
{
    HMIService *service = HMIService::getHMIService();
    if (m_tagId == -1 || !service)
        return;
    const QString text = m_name->text();
    const QString old = service->tagValue(m_tagId).toString();
    // Nothing changed, so no right is asked for and no record is sent.
    if (text == old)
        return;
    if (m_authorizationId != -1 && !userModel()->checkAuthority(m_authorizationId, true)) {
        m_name->setText(old);
        return;
    }
    if (!service->setTagValue(m_tagId, text, 0, 0, true, true, 0, false)) {
        m_name->clear();
        return;
    }
    // Reached only after a successful write, so refused or failed changes leave no record.
    if (!HMIMetaInfo::operationRecordEnabled())
        return;
    const QGraphicsProxyWidget *proxy = graphicsProxyWidget();
    const QString component = proxy ? OperationRecordText::component(proxy, "RemoteDBView") : objectName();
    OperationRecordText::send(component, OperationRecordText::tagChange(service->tagNodeName(m_tagId), old, text));
}
