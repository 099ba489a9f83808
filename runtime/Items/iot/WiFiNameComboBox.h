#ifndef WIFINAMECOMBOBOX_H
#define WIFINAMECOMBOBOX_H

#include "QSSComboBox.h"

// The Wi-Fi item's network name: typed, or picked from the names of the IoT
// module's last scan ("wifi_name.txt"), read anew each time the list opens.
// Its current text is also kept in the dynamic property "text".
class WiFiNameComboBox : public QSSComboBox
{
    Q_OBJECT

public:
    explicit WiFiNameComboBox(QWidget *parent = nullptr);

    // The named networks of the scan file, in its order; empty when it cannot
    // be read.
    static QStringList scannedNames();
    // The pass phrase of the n-th named network of the scan file; null when
    // there is none or the scan gave none ("0").
    static QString scannedPassword(int namedIndex);

    void showPopup() override;

signals:
    void textChanged(const QString &text);

public slots:
    void setEditText(const QString &text);
    void setCurrentIndex(int index);
};

#endif
