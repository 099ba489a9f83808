/*
 * An editable box that offers the network names of a scan file and still takes typed ones. Nothing
 * is cached: opening the list and looking up a pass phrase each read the file again, and both skip
 * nameless records so that their indexes agree. Changes of index or text run through
 * setCurrentIndex and setEditText, which mirror the text into the "text" property and emit
 * textChanged.
 */
#include "WiFiNameComboBox.h"

#include "IOTFunCode.h"
#include "PanelDebug.h"

#include <QDataStream>
#include <QLineEdit>
#include <QFile>

namespace {

struct ScannedWifiNetwork
{
    QString name;
    QString password;
};

// The records of the scan file until its end or a record cut short.
bool readWifiScan(QList<ScannedWifiNetwork> *out)
{
    QFile file(IOTFunCode::wifiNamesPath());
    if (!file.open(QIODevice::ReadOnly)) {
        PANEL_WARNING << "wifinamein.open(QIODevice::ReadOnly) faild";
        return false;
    }
    QDataStream in(&file);
    while (!in.atEnd()) {
        // The two trailing bytes are not used but must be read, or the next record would start in
        // the wrong place.
        ScannedWifiNetwork network;
        qint8 first = 0, second = 0;
        in >> network.name >> network.password >> first >> second;
        if (in.status() != QDataStream::Ok)
            break;
        out->append(network);
    }
    return true;
}

} // namespace

WiFiNameComboBox::WiFiNameComboBox(QWidget *parent)
    : QSSComboBox(parent)
{
    setEditable(true);
    // The box's own signals lead back into these slots, which hide QComboBox's versions; their
    // comparisons keep that from going round in circles.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &WiFiNameComboBox::setCurrentIndex);
    connect(this, &QComboBox::editTextChanged, this, &WiFiNameComboBox::setEditText);
}

QStringList WiFiNameComboBox::scannedNames()
{
    QList<ScannedWifiNetwork> networks;
    readWifiScan(&networks);
    QStringList names;
    for (const ScannedWifiNetwork &network : qAsConst(networks)) {
        if (!network.name.isEmpty())
            names << network.name;
    }
    return names;
}

// The list skips records without a name, so the n-th entry is matched to
// the n-th named record (not to the n-th record).
QString WiFiNameComboBox::scannedPassword(int namedIndex)
{
    QList<ScannedWifiNetwork> networks;
    readWifiScan(&networks);
    int named = -1;
    for (const ScannedWifiNetwork &network : qAsConst(networks)) {
        // The count rises only for named records: with "A", "" and "B", index 1 finds "B".
        if (network.name.isEmpty() || ++named != namedIndex)
            continue;
        return network.password == QLatin1String("0") ? QString() : network.password;
    }
    return QString();
}

void WiFiNameComboBox::showPopup()
{
    QList<ScannedWifiNetwork> networks;
    const QString typed = currentText();
    // clear() also wipes the edit line; blocked, it does not reach the form as a change of
    // network.
    blockSignals(true);
    clear();
    blockSignals(false);
    if (!readWifiScan(&networks)) {
        setEditText(typed);
        return;
    }
    blockSignals(true);
    for (const ScannedWifiNetwork &network : qAsConst(networks)) {
        if (!network.name.isEmpty())
            addItem(network.name);
    }
    // The first item added became current. Without this reset, picking it would be no change of
    // index and its pass phrase would not be fetched. The reset empties the edit line, so the
    // typed text goes back afterwards.
    QComboBox::setCurrentIndex(-1);
    QComboBox::setEditText(typed);
    blockSignals(false);
    QSSComboBox::showPopup();
}

void WiFiNameComboBox::setEditText(const QString &text)
{
    setProperty("text", text);
    if (lineEdit() && lineEdit()->text() != text)
        QComboBox::setEditText(text);
    emit textChanged(text);
}

void WiFiNameComboBox::setCurrentIndex(int index)
{
    if (index != currentIndex())
        QComboBox::setCurrentIndex(index);
    setProperty("text", currentText());
    emit textChanged(currentText());
}
