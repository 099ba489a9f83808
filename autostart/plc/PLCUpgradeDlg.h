#ifndef PLCUPGRADEDLG_H
#define PLCUPGRADEDLG_H

#include <QtWidgets/QWidget>

class QLabel;

// The wait window of a controller firmware upgrade, shown while the
// controller restarts.
class PLCUpgradeDlg : public QWidget
{
    Q_OBJECT

public:
    explicit PLCUpgradeDlg(QWidget *parent = nullptr);
    QString text() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(class QKeyEvent *event) override;

private:
    QLabel *m_label;
};

#endif
