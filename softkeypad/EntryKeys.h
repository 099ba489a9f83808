#ifndef ENTRYKEYS_H
#define ENTRYKEYS_H

#include <QChar>
#include <QString>

class QObject;
class QWidget;

// What an editor makes of the keys of the number panel, and how an entry is
// told apart from a key it did not take. The number panel offers its point
// and sign keys only where the editor can ever take them, so that "5.5"
// never becomes 55 because the point was silently dropped.
namespace EntryKeys {

// Whether `editor` can take `key` ('.' or '-') anywhere in an entry: a spin
// box by its decimals and range, a line edit by its validator, a screen item
// by its invokable takenKeys(QString); an editor that cannot say takes it.
bool takes(const QObject *editor, QChar key);

// Both of the number panel's withheld keys at once: a screen item is asked
// one time an opening.
struct Offered
{
    bool point = true;
    bool sign = true;
};
Offered offeredKeys(const QObject *editor);

// What the editor shows as its entry: text, selection and caret. A key the
// editor took changes it; a key it refused leaves it as it was.
struct State
{
    QString text;
    QString selection;
    int caret = -1;

    bool operator==(const State &other) const
    {
        return text == other.text && selection == other.selection && caret == other.caret;
    }
    bool operator!=(const State &other) const { return !(*this == other); }
};
State stateOf(QWidget *focusWidget);

// The editor's rule behind a refusal: a spin box's range; empty where the
// editor has none of its own to tell.
QString ruleOf(const QObject *editor);

} // namespace EntryKeys

#endif
