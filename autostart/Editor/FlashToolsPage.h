#ifndef FLASHTOOLSPAGE_H
#define FLASHTOOLSPAGE_H

#include <QWidget>

class MessageDlg;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct DeviceIdentify;

// The factory page that reads and writes the panel's identity (model,
// serial number, production date, the IoT module's identifiers). Read keeps
// the stored identity file until the board's store has given a whole record;
// Write stores the form (texts cut to their fields) and says whether it held.
class FlashToolsPage : public QWidget
{
    Q_OBJECT

public:
    struct Model
    {
        const char *text;
        int id;
    };
    // The models the page offers, ending with a null text.
    static const Model *models();

    explicit FlashToolsPage(QWidget *parent = nullptr);

    QComboBox *typeBox() const { return m_typeBox; }
    QLineEdit *serialEdit() const { return m_snEdit; }
    QLineEdit *dateEdit() const { return m_dateEdit; }
    QLineEdit *keyEdit() const { return m_keyEdit; }
    QLineEdit *bsnEdit() const { return m_bsnEdit; }
    QGroupBox *iotGroup() const { return m_iotGroup; }
    QPushButton *readButton() const { return m_readButton; }
    QPushButton *writeButton() const { return m_writeButton; }

signals:
    // A record was stored: the panel has an identity now.
    void identityWritten();

private slots:
    void slot_readClicked();
    void slot_writeClicked();

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();
    void retranslateUi();
    void fillForm(const DeviceIdentify &record);
    void tell(const QString &text);

    QLabel *m_typeLabel;
    QComboBox *m_typeBox;
    QLabel *m_snLabel;
    QLineEdit *m_snEdit;
    QLabel *m_dateLabel;
    QLineEdit *m_dateEdit;
    QLabel *m_sequenceLabel;
    QLineEdit *m_sequenceEdit;
    QLabel *m_randomCodeLabel;
    QLineEdit *m_randomCodeEdit;
    QLabel *m_keyLabel;
    QLineEdit *m_keyEdit;
    QLabel *m_iccidLabel;
    QLineEdit *m_iccidEdit;
    QLabel *m_bsnLabel;
    QLineEdit *m_bsnEdit;
    QPushButton *m_readButton;
    QPushButton *m_writeButton;
    QGroupBox *m_productGroup;
    QGroupBox *m_iotGroup;
    MessageDlg *m_messageBox;
};

#endif
