#ifndef LINKSTATUS_H
#define LINKSTATUS_H

#include <QtCore/QObject>

#include <array>
#include <memory>

class QTableWidgetItem;

// One row of the IoT status page's link view: name, address, status. The row
// owns its items; the view only places them.
class LinkStatus : public QObject
{
    Q_OBJECT

public:
    enum Column { Name, Address, Status, ColumnCount };

    explicit LinkStatus(QObject *parent = nullptr);
    ~LinkStatus() override;

    void setTexts(const QString &name, const QString &address, const QString &status);
    QTableWidgetItem *item(int column) const;

private:
    std::array<std::unique_ptr<QTableWidgetItem>, ColumnCount> m_items;
};

#endif
