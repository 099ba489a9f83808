#ifndef WIFISETTING_H
#define WIFISETTING_H

#include "UtilsHelper.h"

#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QTableWidget;
class QTimer;
class WifiLoginDlg;

// The Wi-Fi adapter switched on or off ("EnableWifi"; its driver loaded at
// every switch-on) and, while on, the networks a scan finds, refreshed every
// 5 s: name, "connected", a lock where a pass phrase is needed, the signal.
// A tapped row opens the log-in dialog for that network.
class WifiSetting : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 5000;

    explicit WifiSetting(QWidget *parent = nullptr);
    ~WifiSetting() override;

    QCheckBox *enableBox() const { return m_enableBox; }
    QTableWidget *table() const { return m_table; }
    WifiLoginDlg *loginDialog() const;

    // The signal picture of a level ((dBm + 100) / 2).
    static QString signalPicture(int level);

public slots:
    void slot_enableCheck(bool on);
    void slot_cellClicked(int row, int column);
    void slot_timerout();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void refresh();
    void setCellText(int row, int column, const QString &text);
    // No picture: the cell's button goes.
    void setCellPicture(int row, int column, const QString &picture);

    QCheckBox *m_enableBox;
    QTableWidget *m_table;
    // A child of the main widget, which may delete it first as it goes (the
    // dialog is shown through its scene's proxy): watched, not owned.
    QPointer<WifiLoginDlg> m_loginDialog;
    QTimer *m_refreshTimer;
    QMutex m_mutex;
    QList<UtilsHelper::tagWifiInfo> m_networks;
    QHash<QString, QIcon> m_icons;   // by picture, loaded once
};

#endif
