/*
 * Both constructors end in the text one, so wrap and centring are set once.
 */
#include "QSSLabel.h"

QSSLabel::QSSLabel(QWidget *parent)
    : QSSLabel(QString(), parent)
{
}

QSSLabel::QSSLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
}
