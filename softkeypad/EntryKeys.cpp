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
    return { QString(key), QString(key) + QLatin1Char('0'), QString(key) + QLatin1Char('1') };
}

bool validatorTakes(const QValidator *validator, QChar key)
{
    if (!validator)
        return true;
    for (QString probe : probesFor(key)) {
        int position = probe.length();
        if (validator->validate(probe, position) != QValidator::Invalid)
            return true;
    }
    return false;
}

} // namespace

bool takes(const QObject *editor, QChar key)
{
    if (!editor)
        return true;
    if (const auto *spin = qobject_cast<const QSpinBox *>(editor))
        return key == QLatin1Char('-') ? spin->minimum() < 0 : false;
    if (const auto *spin = qobject_cast<const QDoubleSpinBox *>(editor))
        return key == QLatin1Char('-') ? spin->minimum() < 0 : spin->decimals() > 0;
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return validatorTakes(line->validator(), key);
    const QMetaObject *meta = editor->metaObject();
    if (meta->indexOfMethod("takesKey(QString)") < 0)
        return true;
    bool taken = true;
    QMetaObject::invokeMethod(const_cast<QObject *>(editor), "takesKey", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, taken), Q_ARG(QString, QString(key)));
    return taken;
}

State stateOf(QWidget *focusWidget)
{
    State state;
    if (!focusWidget)
        return state;
    state.text = focusWidget->inputMethodQuery(Qt::ImSurroundingText).toString();
    state.selection = focusWidget->inputMethodQuery(Qt::ImCurrentSelection).toString();
    const QVariant caret = focusWidget->inputMethodQuery(Qt::ImCursorPosition);
    state.caret = caret.isValid() ? caret.toInt() : -1;
    return state;
}

QVariant valueOf(const QObject *editor)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    if (qobject_cast<const QAbstractSpinBox *>(editor))
        return editor->property("value");
    return QVariant();
}

void restore(QObject *editor, const QVariant &value)
{
    if (!editor || !value.isValid())
        return;
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(value.toString());
    else if (qobject_cast<QAbstractSpinBox *>(editor))
        editor->setProperty("value", value);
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
