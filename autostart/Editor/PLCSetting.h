#ifndef PLCSETTING_H
#define PLCSETTING_H

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The built-in PLC run time's own settings: whether the PLC runs at boot and
// what it does on a power drop the UPS reports. Read from the run time's
// settings file on every show, written on Apply (whole, through a renamed
// temporary file, so a power drop mid-write leaves the old file).
class PLCSetting : public QWidget
{
    Q_OBJECT

public:
    explicit PLCSetting(QWidget *parent = nullptr);

    // The run time's settings file on this board.
    static QString configPath();

    QCheckBox *startBox() const { return m_startBox; }
    QCheckBox *stopBox() const { return m_stopBox; }
    QComboBox *dropTimeBox() const { return m_dropTimeBox; }
    QComboBox *dropBehaviorBox() const { return m_dropBehaviorBox; }
    QPushButton *applyButton() const { return m_applyButton; }

signals:
    void goback();

public slots:
    void slot_startClicked();
    void slot_stopClicked();
    void slot_apply();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void readPlcConfig();
    bool writePlcConfig() const;
    void showConfig();
    void retranslateUi();

    QCheckBox *m_startBox;
    QCheckBox *m_stopBox;
    QPushButton *m_applyButton;
    QGroupBox *m_bootGroup;
    QGroupBox *m_upsGroup;
    QComboBox *m_dropTimeBox;
    QComboBox *m_dropBehaviorBox;
    QLabel *m_dropTimeLabel;
    QLabel *m_dropBehaviorLabel;
    QString m_runStopConfig;
    int m_dropTimeIndex = 0;
    int m_dropBehaviorIndex = 0;
};

#endif
