#ifndef REPORTCELLITEMBASIC_H
#define REPORTCELLITEMBASIC_H

#include "ReportNode.h"
#include "ReportTemplate.h"

#include <QMultiMap>
#include <QRectF>
#include <QString>

class QPainter;
class QScriptEngine;
class ReportManage;
class ReportCellItemBasic;

using ReportTagDependents = QMultiMap<int, ReportCellItemBasic *>;
using ReportCellDependents = QMultiMap<quint32, ReportCellItemBasic *>;

// A plain cell of a report grid: a translated static text, a value written
// into it, or an operator's entry, formatted for display. Base of the
// calculating cells. compute() runs in the report update thread, painting
// and language changes in the GUI thread: the display text lives behind the
// manager's read-write lock.
class ReportCellItemBasic
{
public:
    explicit ReportCellItemBasic(ReportManage *manager);
    virtual ~ReportCellItemBasic();
    Q_DISABLE_COPY(ReportCellItemBasic)

    virtual void init(const ReportCellDefinition &definition, const QString &language, int reportId,
                      bool stylesPerLanguage);
    // Recomputes the text; true when it changed. The engine is the update
    // thread's own.
    virtual bool compute(QScriptEngine &engine);
    virtual void setNodes(const QList<ReportNode> &nodes);
    virtual void changeLanguage(const QString &language, int reportId, bool stylesPerLanguage);
    virtual void registerDependencies(ReportTagDependents &tags, ReportCellDependents &cells);

    // With `fromEditor` the text goes to the cell's tag when it writes one
    // and nothing else changes; otherwise it becomes the shown text. False
    // when nothing changed, else whether the report is displayed.
    bool setCellText(const QString &text, int tagId, bool fromEditor);
    // A value that is a number (a tag's, a script's result): compared and
    // formatted as the number, without a trip through its text. Shows what
    // setCellText() shows for the number's text.
    bool setCellNumber(double value, int tagId);

    void paint(QPainter *painter);
    void paintSelection(QPainter *painter) const;

    bool isNumericTag(int *tagId = nullptr) const;
    int tagDataType() const;

    QString text() const;
    const ReportCellDefinition &definition() const { return m_definition; }
    int row() const { return m_definition.row; }
    int column() const { return m_definition.column; }
    quint32 key() const { return m_definition.key(); }
    bool isEditable() const { return m_definition.inputEnabled != 0; }
    QRectF rect() const { return m_rect; }
    void setRect(const QRectF &rect) { m_rect = rect; }

    static bool isDateTimeText(const QString &text);
    friend class ReportManage; // reads the display text under its own lock
    static QString dateTimeFormat(int index);
    static quint32 keyOf(int row, int column) { return (quint32(row) << 16) | (quint32(column) & 0xFFFF); }

protected:
    ReportManage *manager() const { return m_manager; }
    ReportCellDefinition m_definition;

private:
    QString formatted(const QString &text, int tagId) const;
    QString formattedNumber(double value, int type) const;
    bool store(const QString &shown);
    bool announce();
    QString formattedDateTime(const QString &text) const;
    QString paintedText(const QString &shown) const;
    void selectStyle(const QString &language, bool stylesPerLanguage);

    ReportManage *m_manager = nullptr;
    QRectF m_rect;
    // The last value given and what it shows, behind the manager's lock.
    // The shown text's number is read once per change, for the sums and
    // expressions that read this cell.
    QString m_lastValue;
    double m_lastNumber = 0.0;
    bool m_lastIsNumber = false;
    QString m_displayText;
    double m_displayNumber = 0.0;
    bool m_displayIsNumber = false;
    bool m_changeNoted = false; // behind the manager's changed-cells mutex
};

#endif
