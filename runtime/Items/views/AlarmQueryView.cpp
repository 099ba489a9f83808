/*
 * Looks up alarm codes in a database table chosen by the current language. Both ways in end in
 * query(): the search button asks for the matching rows as well, while a changed tag value fetches
 * only the name. setDisplayMode() switches between the two layouts. chooseTable() has to have
 * found a table name before a query can return anything, which is why the constructor and each
 * language change call it.
 */
#include "AlarmQueryView.h"

#include "HMIMetaInfo.h"
#include "PanelDebug.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTableView.h"
#include "QSSTextBrowser.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace {

// Position of the solution text, both in a result record and in kServoHeaders. query() reads by
// position from a select *, so this and the 2 used for the name depend on the column order of the
// tables.
constexpr int kSolutionColumn = 8;

// Listed in the column order of the tables. The strings are also the translation keys, so a
// changed spelling here no longer finds its entry.
const char *const kServoHeaders[9] = {
    QT_TRANSLATE_NOOP("AlarmQueryView", "Id"),         QT_TRANSLATE_NOOP("AlarmQueryView", "Display Code"),
    QT_TRANSLATE_NOOP("AlarmQueryView", "Error Name"), QT_TRANSLATE_NOOP("AlarmQueryView", "Type"),
    QT_TRANSLATE_NOOP("AlarmQueryView", "Reset"),      QT_TRANSLATE_NOOP("AlarmQueryView", "Range"),
    QT_TRANSLATE_NOOP("AlarmQueryView", "Error Code"), QT_TRANSLATE_NOOP("AlarmQueryView", "Auxilibary Code"),
    QT_TRANSLATE_NOOP("AlarmQueryView", "Solutions"),
};

QString servoText(const char *text)
{
    return QCoreApplication::translate("AlarmQueryView", text);
}

} // namespace

AlarmQueryView::AlarmQueryView(QWidget *parent)
    : QSSWidget(parent)
    , m_codeEdit(new QSSLineEdit)
    , m_nameEdit(new QSSLineEdit)
    , m_codeBox(new QGroupBox)
    , m_nameBox(new QGroupBox)
    , m_searchButton(new QSSPushButton)
    , m_table(new QSSTableView)
    , m_model(new QSqlQueryModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *row = new QGridLayout;
    m_codeBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *codeLayout = new QVBoxLayout(m_codeBox);
    m_codeEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    codeLayout->addWidget(m_codeEdit);
    auto *nameLayout = new QVBoxLayout(m_nameBox);
    m_nameEdit->setReadOnly(true);
    m_nameEdit->setMaximumHeight(30);
    nameLayout->addWidget(m_nameEdit);
    m_searchButton->setObjectName(QStringLiteral("Search"));
    m_searchButton->setIcon(QIcon(QStringLiteral(":/images/item_search.png")));
    m_searchButton->setIconSize(QSize(50, 40));
    m_searchButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_codeBox, 0, 0);
    row->addWidget(m_nameBox, 0, 1);
    row->addWidget(m_searchButton, 0, 2);
    m_nameBox->hide();
    layout->addLayout(row);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setModel(m_model);
    layout->addWidget(m_table);
    setMinimumSize(100, 50);
    const int type = HMIMetaInfo::deviceType();
    if (type == 16 || type == 4)
        setMaximumSize(HMIMetaInfo::screenSize());
    connect(m_codeEdit, &QLineEdit::textChanged, this, &AlarmQueryView::slot_textChanged);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &AlarmQueryView::slot_textChanged);
    connect(m_searchButton, &QPushButton::clicked, this, &AlarmQueryView::slot_btnClicked);
    retranslate();
    chooseTable();
}

AlarmQueryView::~AlarmQueryView() = default;

QSSTextBrowser *AlarmQueryView::solutionBox() const
{
    return m_solution.data();
}

void AlarmQueryView::retranslate()
{
    m_codeBox->setTitle(servoText("Alarm Code"));
    m_nameBox->setTitle(servoText("Error Name"));
    m_searchButton->setText(servoText("Search"));
}

// A project names its languages either by number ("i18n_1") or by locale
// ("en_US", as the panel's own language page does): both find the table.
void AlarmQueryView::chooseTable()
{
    // A language outside the three pairs leaves m_tableName as it was: empty for a new view, which
    // makes query() return early, or else the table of the previous language.
    const QString language = HMIMetaInfo::currentI18n();
    if (language == QLatin1String("i18n_1") || language == QLatin1String("en_US"))
        m_tableName = QStringLiteral("servoalarmtable_en");
    else if (language == QLatin1String("i18n_2") || language == QLatin1String("zh_CN"))
        m_tableName = QStringLiteral("servoalarmtable");
    else if (language == QLatin1String("i18n_3") || language == QLatin1String("zh_TW"))
        m_tableName = QStringLiteral("servoalarmtable_tw");
}

void AlarmQueryView::setHeaders()
{
    // The model takes header texts only for columns it has, and clear() in query() drops them, so
    // this has to follow setQuery() each time. Column 8 is hidden because its text goes to the
    // solution box.
    for (int i = 0; i < 9; ++i)
        m_model->setHeaderData(i, Qt::Horizontal, servoText(kServoHeaders[i]));
    m_table->setColumnHidden(kSolutionColumn, true);
}

QString AlarmQueryView::query(const QString &code, bool withTable)
{
    // Cleared first, so an empty code or a failed lookup leaves no rows of an earlier search in
    // the table. The result is the error name, or an empty string when nothing was found.
    m_model->clear();
    if (code.isEmpty())
        return QString();
    m_code = code;
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnectionName), true);
    if (!db.isValid() || !db.isOpen()) {
        PANEL_DEBUG << "Alarmtable database is invalid!";
        return QString();
    }
    if (m_tableName.isEmpty())
        return QString();
    // The table name is one of the three this view knows; the code (typed
    // or from a tag) goes in only as a bound value.
    QSqlQuery lookup(db);
    lookup.prepare(QStringLiteral("select * from %1 where Display = ?").arg(m_tableName));
    lookup.addBindValue(code);
    if (!lookup.exec()) {
        qWarning().noquote() << lookup.lastError().text();
        return QString();
    }
    QString name;
    QString solution;
    if (lookup.first()) {
        name = lookup.value(2).toString();
        solution = lookup.value(kSolutionColumn).toString();
    }
    if (!withTable)
        return name;
    // first() moved the cursor, so it is set back to before the first record ahead of handing the
    // query to the model. The model seeks by row, which a forward-only query would not allow.
    lookup.seek(-1);
    m_model->setQuery(lookup);
    setHeaders();
    m_table->resizeColumnsToContents();
    delete m_solution.data();
    if (!solution.isEmpty()) {
        m_solution = new QSSTextBrowser(m_table);
        m_solution->setReadOnly(true);
        m_solution->setPlainText(solution);
        // Laid over the table by hand, below its top 65 pixels: a table 400 high gives a box of
        // 315, ending 20 above the lower edge. max() keeps the height from going negative under
        // 85.
        m_solution->setGeometry(0, 65, m_table->width(), std::max(0, m_table->height() - 85));
        m_solution->show();
    }
    return name;
}

void AlarmQueryView::slot_textChanged(const QString &) {}

void AlarmQueryView::slot_btnClicked()
{
    // Typed codes may be in lower case: e12 is looked up as E12. Input that does not start with E
    // ends here and leaves the earlier result on show.
    const QString code = m_codeEdit->text().toUpper();
    if (code.isEmpty() || !code.startsWith(QLatin1Char('E')))
        return;
    m_nameEdit->setText(query(code, true));
}

void AlarmQueryView::slot_tagIdChanged(const QVariant &value, int, int)
{
    const QString code = value.toString();
    // The code is taken as it is, with no upper-casing and no test for E. Putting it into the code
    // field also lets slot_btnClicked() pick it up after a language change.
    m_codeEdit->setText(code);
    m_nameEdit->setText(query(code, false));
}

void AlarmQueryView::setDisplayMode(int mode)
{
    m_displayMode = mode;
    const bool search = mode == 0;
    m_codeBox->setVisible(search);
    m_searchButton->setVisible(search);
    m_table->setVisible(search);
    m_nameBox->setVisible(!search);
}

void AlarmQueryView::setViewPalette(const QPalette &palette)
{
    setPalette(palette);
    for (QWidget *widget : { static_cast<QWidget *>(m_codeBox), static_cast<QWidget *>(m_nameBox),
                             static_cast<QWidget *>(m_codeEdit), static_cast<QWidget *>(m_nameEdit) })
        widget->setPalette(palette);
    // The button draws with its own color roles, so Window and WindowText are copied to them in
    // each color group to match the rest.
    QPalette button = palette;
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        button.setColor(group, QPalette::Button, palette.color(group, QPalette::Window));
        button.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::WindowText));
    }
    m_searchButton->setPalette(button);
}

QPalette AlarmQueryView::tablePalette() const
{
    return m_table->palette();
}

void AlarmQueryView::setTablePalette(const QPalette &palette)
{
    m_table->setPalette(palette);
    m_table->viewport()->setPalette(palette);
}

QPalette AlarmQueryView::tableHeaderPalette() const
{
    return m_table->horizontalHeader()->palette();
}

void AlarmQueryView::setTableHeaderPalette(const QPalette &palette)
{
    m_table->horizontalHeader()->setPalette(palette);
    m_table->verticalHeader()->setPalette(palette);
    update();
}

void AlarmQueryView::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void AlarmQueryView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The table name must be current before the search is repeated. setHeaders() then covers
        // the case that slot_btnClicked() returned early and left the old rows with headers in the
        // previous language.
        chooseTable();
        slot_btnClicked();
        setHeaders();
    } else if (event->type() == QEvent::FontChange) {
        m_codeBox->setFont(font());
        m_nameBox->setFont(font());
        m_searchButton->setFont(font());
        update();
    }
    QSSWidget::changeEvent(event);
}
