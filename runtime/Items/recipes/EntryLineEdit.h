#ifndef ENTRYLINEEDIT_H
#define ENTRYLINEEDIT_H

#include <QtWidgets/QLineEdit>

// The editor of a recipe entry's value: its tooltip tells the allowed input
// of its tag (length of a text, an example date, the limits of a number).
class EntryLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    EntryLineEdit(int tagId, QWidget *parent = nullptr);

    int tagId() const { return m_tagId; }
    // The element's decimals: an integer tag's limits are shown as the
    // values the operator types (raw / 10^decimals).
    void setDecimals(int decimals) { m_decimals = decimals; }
    // "Min:%1 Max:%2" of a number element in the form it is typed.
    static QString limitsText(int tagId, int decimals);
    // Characters a text tag of `length` bytes holds on a connection of the
    // driver type (wide text: type 14).
    static int maxTextLength(int tagType, int length, int driverType);

public slots:
    void slot_textEdited(const QString &text);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_tagId;
    int m_decimals = 0;
};

#endif
