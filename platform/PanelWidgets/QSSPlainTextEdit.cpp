/*
 * Passes the parent on; the editor starts with an empty document of its own.
 */
#include "QSSPlainTextEdit.h"

QSSPlainTextEdit::QSSPlainTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
}
