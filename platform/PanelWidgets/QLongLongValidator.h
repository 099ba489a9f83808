#ifndef QLONGLONGVALIDATOR_H
#define QLONGLONGVALIDATOR_H

#include "PanelWidgetsGlobal.h"
#include <QValidator>

// A 64-bit integer validator: decimal digits with an optional sign, within
// [bottom, top]. A text that more digits could still bring into the range is
// intermediate; one that no further typing can mend is invalid.
class PANELWIDGETS_EXPORT QLongLongValidator : public QValidator
{
    Q_OBJECT

public:
    explicit QLongLongValidator(QObject *parent = nullptr);
    QLongLongValidator(qlonglong bottom, qlonglong top, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void setRange(qlonglong bottom, qlonglong top);
    qlonglong bottom() const { return m_bottom; }
    qlonglong top() const { return m_top; }

private:
    qlonglong m_bottom;
    qlonglong m_top;
};

#endif
