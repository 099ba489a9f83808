/*
 * Works out which of the point and sign keys an editor can take without sending it a key, and
 * captures its entry so that a caller can compare it before and after one. Widgets are judged by
 * type, range, decimals or validator; other objects are asked through their takenKeys method.
 * Where there is nothing to ask, the key counts as taken, so a key is withheld only on evidence.
 */
#include "EntryKeys.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>

namespace EntryKeys {

namespace {

// Entries that hold the key where any entry of numbers would: a validator
// that finds all of them invalid never takes the key.
QStringList probesFor(QChar key)
{
    if (key == QLatin1Char('.'))
        return { QStringLiteral("0.0") };
    // For '-' the probes are "-", "-0" and "-1". One that is not Invalid is enough, so a validator
    // that rejects a lone sign can still pass with a digit after it.
    return { QString(key), QString(key) + QLatin1Char('0'), QString(key) + QLatin1Char('1') };
}

bool validatorTakes(const QValidator *validator, QChar key)
{
    if (!validator)
        return true;
    for (QString probe : probesFor(key)) {
        // validate() takes the text and the position by reference and may change both, hence the
        // copied probe and the local variable.
        int position = probe.length();
        if (validator->validate(probe, position) != QValidator::Invalid)
            return true;
    }
    return false;
}

} // namespace

namespace {

// The keys of `keys` a screen item takes; all of them when it cannot say.
QString itemTakes(const QObject *editor, const QString &keys)
{
    if (editor->metaObject()->indexOfMethod("takenKeys(QString)") < 0)
        return keys;
    QString taken = keys;
    QMetaObject::invokeMethod(const_cast<QObject *>(editor), "takenKeys", Qt::DirectConnection,
                              Q_RETURN_ARG(QString, taken), Q_ARG(QString, keys));
    return taken;
}

} // namespace

bool takes(const QObject *editor, QChar key)
{
    if (!editor)
        return true;
    // A whole-number spin box never takes the point. Its sign follows the range: a minimum of 0
    // refuses '-', a minimum of -10 takes it.
    if (const auto *spin = qobject_cast<const QSpinBox *>(editor))
        return key == QLatin1Char('-') ? spin->minimum() < 0 : false;
    if (const auto *spin = qobject_cast<const QDoubleSpinBox *>(editor))
        return key == QLatin1Char('-') ? spin->minimum() < 0 : spin->decimals() > 0;
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return validatorTakes(line->validator(), key);
    return itemTakes(editor, QString(key)).contains(key);
}

Offered offeredKeys(const QObject *editor)
{
    Offered offered;
    if (!editor)
        return offered;
    if (editor->isWidgetType()) {
        offered.point = takes(editor, QLatin1Char('.'));
        offered.sign = takes(editor, QLatin1Char('-'));
        return offered;
    }
    const QString taken = itemTakes(editor, QStringLiteral(".-"));
    offered.point = taken.contains(QLatin1Char('.'));
    offered.sign = taken.contains(QLatin1Char('-'));
    return offered;
}

State stateOf(QWidget *focusWidget)
{
    State state;
    if (!focusWidget)
        return state;
    state.text = focusWidget->inputMethodQuery(Qt::ImSurroundingText).toString();
    state.selection = focusWidget->inputMethodQuery(Qt::ImCurrentSelection).toString();
    const QVariant caret = focusWidget->inputMethodQuery(Qt::ImCursorPosition);
    // A widget that reports no caret gets -1, the same value an empty State has.
    state.caret = caret.isValid() ? caret.toInt() : -1;
    return state;
}

QString ruleOf(const QObject *editor)
{
    if (!qobject_cast<const QAbstractSpinBox *>(editor))
        return QString();
    const QVariant lowest = editor->property("minimum");
    const QVariant highest = editor->property("maximum");
    if (!lowest.isValid() || !highest.isValid())
        return QString();
    return QCoreApplication::translate("InputContext", "Min:%1 Max:%2").arg(lowest.toString(), highest.toString());
}

} // namespace EntryKeys
