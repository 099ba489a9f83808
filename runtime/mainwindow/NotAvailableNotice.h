#ifndef NOTAVAILABLENOTICE_H
#define NOTAVAILABLENOTICE_H

#include <QObject>
#include <QPoint>
#include <QString>

// What an event of the project meets when it names a function this runtime
// does not have: instead of nothing, a tap tells the operator at the item
// ("<function> is not available on this panel", as a tool tip) and the log
// says so once per item. A notice is a child of its sender and goes with it.
class NotAvailableNotice : public QObject
{
    Q_OBJECT

public:
    NotAvailableNotice(const QString &function, QObject *sender);

    // Whether `target` has the function as a slot taking no argument, or a
    // text when `withArgument`.
    static bool targetHas(const QObject *target, const QString &function, bool withArgument);
    // Connects `signal` (SIGNAL() form) of `sender` to a new notice naming
    // `function`; false (and no notice) when the sender has no such signal.
    static bool wire(QObject *sender, const QByteArray &signal, const QString &function);
    static QString text(const QString &function);

    QString function() const { return m_function; }

public slots:
    void show();

private:
    QPoint anchor() const;

    QString m_function;
    bool m_logged = false;
};

#endif
