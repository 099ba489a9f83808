#ifndef ERRSTATUS_H
#define ERRSTATUS_H

#include <QtCore/QObject>

#include <array>
#include <memory>

class QTableWidgetItem;

// One row of the IoT module's error table: number, text, raise time, clear
// time. The row owns its four items; a view only places them (and takes them
// back before it drops its rows).
class ErrStatus : public QObject
{
    Q_OBJECT

public:
    enum Column { Number, Text, Raised, Cleared, ColumnCount };

    explicit ErrStatus(QObject *parent = nullptr);
    ~ErrStatus() override;

    void setTexts(const QString &number, const QString &text, const QString &raised, const QString &cleared);
    void setClearTime(const QString &cleared);
    QTableWidgetItem *item(int column) const;

private:
    std::array<std::unique_ptr<QTableWidgetItem>, ColumnCount> m_items;
};

#endif
