// The controller part of the import and export page: the link's selectors
// and the network transfers of "Download" and "Upload".
#include "DownloadPage.h"

#include "BriskFileTransfer.h"
#include "ClientRemoteCall.h"
#include "Bx300DownLoad.h"
#include "FileTransferConfigDlg.h"
#include "FileTreeView.h"
#include "G3MPLCDriver.h"
#include "G5MFileTransfer.h"
#include "HMIMetaInfo.h"
#include "IpAddrDialog.h"
#include "IpLineEdit.h"
#include "MessageDlg.h"
#include "NetClientDriver.h"
#include "PLCDriver.h"
#include "PlcFileUploadDlg.h"
#include "PlcHandler.h"
#include "PlcPorts.h"
#include "ServerAutoRun.h"
#include "UartDriver.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegExpValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <memory>
#include <vector>

namespace {

// The values are the rows of m_deviceTypeSelector as slot_comChanged() fills it for a COM port;
// the order here and there must change together.
enum DeviceType { Bx300Series = 0, G5mSeries = 1, BriskSeries = 2 };
// The row of "G3MEthernet" in m_portSelector. The runtime counts ports from 1, so it knows this
// one as 4.
constexpr int kEthernetPort = 3;

QComboBox *makeSelector(QWidget *page, const char *objectName)
{
    auto *selector = new QComboBox(page);
    selector->setObjectName(QLatin1String(objectName));
    return selector;
}

// The address as a controller link takes it: parts between dots, none empty.
bool plausibleIp(const QString &ip)
{
    // Needed because a text without dots splits into one non-empty part: "abc" would otherwise
    // pass the loop below. "10.0..5" has a dot but fails there on its empty third part. Number
    // ranges are not looked at.
    if (!ip.contains(QLatin1Char('.')))
        return false;
    const QStringList parts = ip.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        if (part.isEmpty())
            return false;
    }
    return true;
}

} // namespace

void DownloadPage::setupPlcUi()
{
    m_portLabel = new QLabel(this);
    m_deviceTypeLabel = new QLabel(this);
    m_baudLabel = new QLabel(this);
    m_portSelector = makeSelector(this, "portSelector");
    m_interfaceSelector = makeSelector(this, "interfaceSelector");
    m_deviceTypeSelector = makeSelector(this, "deviceTypeSelector");
    m_baudSelector = makeSelector(this, "baudSelector");
    m_baudSelector->addItems({ QStringLiteral("9600"), QStringLiteral("38400"), QStringLiteral("115200") });
    m_plcIpEdit = new QLineEdit(this);
    m_plcIpEdit->setObjectName(QStringLiteral("plcIpEdit"));
    m_plcIpEdit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The validator belongs to the field and is deleted with it. It still lets a half-typed
    // address such as "192.168." stand in the field, so downloadPlcProgramOverEthernet() tests the
    // text again.
    m_plcIpEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$")),
        m_plcIpEdit));
    m_plcIpEdit->setPlaceholderText(QStringLiteral("127.0.0.1"));
    m_plcIpEdit->setMinimumWidth(155);
    m_plcIpEdit->setMaximumWidth(200);
    m_plcIpEdit->hide();
    for (QWidget *control : { static_cast<QWidget *>(m_portSelector), static_cast<QWidget *>(m_interfaceSelector),
                              static_cast<QWidget *>(m_deviceTypeSelector), static_cast<QWidget *>(m_baudSelector),
                              static_cast<QWidget *>(m_plcIpEdit) })
        addControl(control);
    m_transferDialog = new FileTransferConfigDlg;
    m_transferDialog->hide();
    placeOnPanel(m_transferDialog);
    m_ipDialog = new IpAddrDialog;
    m_ipDialog->hide();
    placeOnPanel(m_ipDialog);
    // Connected while the selector is still empty, so that the first fill in retranslatePlcUi()
    // already reaches the slot.
    connect(m_portSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DownloadPage::slot_comChanged);
}

void DownloadPage::retranslatePlcUi()
{
    m_portLabel->setText(tr("PLC Update Port:"));
    m_deviceTypeLabel->setText(tr("PLC Device Type:"));
    m_baudLabel->setText(tr("Baud:"));
    // The row is saved because clear() drops it. With row 3 chosen, the slot sees -1 from clear(),
    // 0 from the first item added and 3 from the restore, and the last call decides what shows. At
    // the first fill the saved row is -1, which becomes 0.
    const int port = m_portSelector->currentIndex();
    m_portSelector->clear();
    m_portSelector->addItems({ QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                               QStringLiteral("G3MEthernet") });
    // Refilling fires the port's choice, which sets the device types.
    m_portSelector->setCurrentIndex(qMax(port, 0));
}

void DownloadPage::slot_comChanged(int index)
{
    // The slot reads the selector itself rather than the argument. It first goes back to the COM
    // arrangement, which the Ethernet branch then changes, so the result does not depend on the
    // port chosen before.
    Q_UNUSED(index)
    m_interfaceSelector->clear();
    m_interfaceSelector->show();
    m_plcIpEdit->hide();
    const int port = m_portSelector->currentIndex();
    // Happens while the selector is being refilled; the device types stay as they are until a port
    // is chosen again.
    if (port < 0)
        return;
    m_deviceTypeSelector->clear();
    if (port == kEthernetPort) {
        // The IP field takes the interface selector's cell (laid out there).
        m_interfaceSelector->hide();
        m_plcIpEdit->show();
        m_deviceTypeSelector->addItem(tr("G3M Series"));
        return;
    }
    m_deviceTypeSelector->addItems({ tr("BX300 Series"), tr("G5M Series"), tr("BRISK Series") });
    // Each COM port offers only its own line types: COM1 two of them, COM2 RS232, and COM3 RS485
    // through the last branch. downloadPlcProgram() later turns the chosen text into the link's
    // mode.
    const QString name = m_portSelector->currentText();
    if (name == QLatin1String("COM1"))
        m_interfaceSelector->addItems({ QStringLiteral("RS485"), QStringLiteral("RS422") });
    else if (name == QLatin1String("COM2"))
        m_interfaceSelector->addItem(QStringLiteral("RS232"));
    else
        m_interfaceSelector->addItem(QStringLiteral("RS485"));
}

// Turns the chosen device type into the action code for an upload; -1 means that no type is
// selected.
int DownloadPage::uploadCode() const
{
    switch (m_deviceTypeSelector->currentIndex()) {
    case Bx300Series:
        return Bx300Upload;
    case G5mSeries:
        return G5mUpload;
    case BriskSeries:
        return BriskUpload;
    default:
        return -1;
    }
}

// Checks the disk, the entry and, for G5M, the suffix before the transfer starts. A refusal
// returns early, so actionDone() is emitted only for a download that was handed to runAction(),
// whether or not it succeeded.
void DownloadPage::slot_btnDownload()
{
    progress().reset();
    if (!diskChosen())
        return;
    const QString entry = selectedEntry();
    const int type = m_deviceTypeSelector->currentIndex();
    const int code = type == Bx300Series ? Bx300Download : type == BriskSeries ? BriskDownload : G5mDownload;
    if (!QFileInfo(entry).isFile()) {
        notice(tr("Invalid path!"));
        return;
    }
    const QString suffix = QFileInfo(entry).suffix();
    // The suffix is compared case-sensitively, and only for G5M; the other types leave the file's
    // kind to their own transfer.
    if (type == G5mSeries && suffix != QLatin1String("down") && suffix != QLatin1String("updown")) {
        notice(tr("can not load down file!"));
        return;
    }
    runAction(code, entry, QString());
    emit actionDone(code);
}

// Takes the controller codes for this page and passes the rest to the base class. Downloads use
// `file` and uploads use `folder`; slot_btnDownload() passes an empty folder.
void DownloadPage::runAction(int code, const QString &file, const QString &folder)
{
    switch (code) {
    case G5mDownload:
    case G5mUpload:
    case BriskDownload:
    case BriskUpload:
        transferWithG5m(code, file, folder);
        break;
    case Bx300Download:
        downloadToBx300(file);
        break;
    case Bx300Upload:
        uploadFromBx300(folder);
        break;
    case PlcProgram:
        downloadPlcProgram(file);
        break;
    default:
        ImportExportPage::runAction(code, file, folder);
        break;
    }
}

// One path serves both directions and both series. The dialog's file fields are shown only for an
// upload, which needs a remote name and a password; a download takes its name from `file`.
void DownloadPage::transferWithG5m(int code, const QString &file, const QString &folder)
{
    const bool upload = code == G5mUpload || code == BriskUpload;
    m_transferDialog->setFileFieldsHidden(!upload);
    m_transferDialog->retranslateUi(upload ? 0 : 1);
    if (runBox(m_transferDialog) != QDialog::Accepted)
        return;
    // The series decides the class, and the rest of the method works through the base type, so a
    // step added below applies to both.
    std::unique_ptr<G5MFileTransfer> owned;
    if (code == BriskDownload || code == BriskUpload)
        owned = std::make_unique<BriskFileTransfer>();
    else
        owned = std::make_unique<G5MFileTransfer>();
    G5MFileTransfer &transfer = *owned;
    transfer.setOperation(code);
    // A folder the dispatcher took from a chosen file keeps its last "/".
    transfer.setFilePath(upload ? QDir::cleanPath(folder) : file);
    transfer.ipAddress = m_transferDialog->ipText();
    if (upload) {
        transfer.remoteFileName = m_transferDialog->fileNameText();
        transfer.password = m_transferDialog->passwordText();
    }
    // The controls are locked only after the dialog was accepted, so cancelling it leaves nothing
    // to unlock.
    setControlsEnabled(false);
    transfer.execute();
    setControlsEnabled(true);
}

void DownloadPage::downloadToBx300(const QString &file)
{
    m_ipDialog->ipEdit()->setText(m_lastControllerIp);
    m_ipDialog->setMessage(tr("IP Address:"), MessageDlg::Question);
    if (runBox(m_ipDialog) != QDialog::Accepted)
        return;
    // Stored before the check, so an address with a typing error is offered again for correction
    // at the next try.
    m_lastControllerIp = m_ipDialog->ipEdit()->text();
    if (!plausibleIp(m_lastControllerIp)) {
        notice(tr("IP format error."));
        return;
    }
    setControlsEnabled(false);
    QString error;
    Bx300DownLoad loader(this, m_lastControllerIp);
    const bool ok = loader.downloadFile(file, error);
    setControlsEnabled(true);
    // On failure the loader's own text comes first, followed by the general one.
    m_messageBox->setMessage(ok ? tr("DownLoad file Success!") : error + tr("DownLoad file fail!"), MessageDlg::Notice);
    showBox(m_messageBox);
}

// The dialog is made at the first upload and used again later, so its name, address, texts and
// folder are set anew each time it opens.
void DownloadPage::uploadFromBx300(const QString &folder)
{
    if (!m_uploadDialog) {
        // A window of its own like the page's other boxes, deleted with the page.
        m_uploadDialog = new PlcFileUploadDlg(QString(), m_lastControllerIp);
        placeOnPanel(m_uploadDialog);
    }
    m_uploadDialog->setFileName(m_lastUploadFileName);
    m_uploadDialog->setIpAddress(m_lastControllerIp);
    m_uploadDialog->retranslateUi(m_uploadDialog);
    // A folder the dispatcher took from a chosen file keeps its last "/".
    m_uploadDialog->setSaveDir(QDir::cleanPath(folder));
    runBox(m_uploadDialog);
    // Read back however the dialog was closed, so a name typed before cancelling is kept for the
    // next time.
    m_lastUploadFileName = m_uploadDialog->fileName();
    const QString ip = m_uploadDialog->ipAddress();
    // The address is shared with downloadToBx300(). Text without a dot is dropped, and the last
    // address stays.
    if (!ip.isEmpty() && ip.contains(QLatin1Char('.')))
        m_lastControllerIp = ip;
}

// Every way out must enable the controls again, the early returns included. On a COM port the
// runtime's claim is also set aside first and given back last.
void DownloadPage::downloadPlcProgram(const QString &file)
{
    setProgress(0);
    setControlsEnabled(false);
    const int port = m_portSelector->currentIndex();
    if (port == kEthernetPort) {
        downloadPlcProgramOverEthernet(file);
        setControlsEnabled(true);
        return;
    }
    // Ethernet was dealt with above, so only rows 0 to 2 go on; an empty selector gives -1 and
    // ends here.
    if (port < 0 || port > kEthernetPort) {
        setControlsEnabled(true);
        return;
    }
    // Rows count from 0 and port numbers from 1: row 1, "COM2", asks for the name of port 2. The
    // same port + 1 goes to both passthrough requests, which have to match.
    UartDriver link(UartDriver::getPortName(quint8(port + 1)));
    UartDriver::tagConfigInfo config = link.configInfo();
    config.timeout = 1000;
    const QString baud = m_baudSelector->currentText();
    // Any text but the two tested ones, an empty selection included, gives 9600.
    config.baudRate = baud == QLatin1String("38400") ? 38400 : baud == QLatin1String("115200") ? 115200 : 9600;
    config.parity = 2;
    config.dataBits = 7;
    config.stopBits = 0;
    const QString line = m_interfaceSelector->currentText();
    // RS232 gives 0, RS422 gives 2 and everything else, RS485 among it, gives 1. COM2 is 0
    // whatever the line selector holds.
    config.mode = (m_portSelector->currentText() == QLatin1String("COM2") || line == QLatin1String("RS232")) ? 0
                  : line == QLatin1String("RS422")                                                          ? 2
                                                                                                            : 1;
    link.config(&config);
    // The runtime leaves the port alone while the download has it.
    ServerAutoRun::getClientRuntime()->passthroughRequest(port + 1, true);
    if (!link.open())
        showMessage(tr("can not open COM port!"), MessageDlg::Notice);
    else if (runSerialDownload(&link, file, false))
        showMessage(tr("download PLC program success."), MessageDlg::Notice);
    // The link is closed before the runtime gets the port back, so the two do not hold it
    // together.
    link.close();
    setControlsEnabled(true);
    ServerAutoRun::getClientRuntime()->passthroughRequest(port + 1, false);
}

// Called by downloadPlcProgram() with the controls disabled, and leaves it to that caller to
// enable them. A bad address returns before the passthrough request, so there is nothing to give
// back.
void DownloadPage::downloadPlcProgramOverEthernet(const QString &file)
{
    static const QRegularExpression address(QRegularExpression::anchoredPattern(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)")));
    const QString ip = m_plcIpEdit->text();
    if (!address.match(ip).hasMatch()) {
        showMessage(tr("IP format error."), MessageDlg::Notice);
        return;
    }
    // Port 4 is the runtime's name for the panel's Ethernet programming link.
    ServerAutoRun::getClientRuntime()->passthroughRequest(kEthernetPort + 1, true);
    NetClientDriver link;
    link.config(PlcPorts::programTransfer(), ip.toLocal8Bit().constData(), 5000, -1, NetGlobal::TCP);
    if (!link.open())
        showMessage(tr("can not open Ethernet port!"), MessageDlg::Notice);
    else if (runSerialDownload(&link, file, true))
        showMessage(tr("download PLC program success."), MessageDlg::Notice);
    link.close();
    ServerAutoRun::getClientRuntime()->passthroughRequest(kEthernetPort + 1, false);
}

// Loads the program file and sends it over a link the caller has opened and will close. It reports
// load errors itself, so the callers show a message only when it returns true.
bool DownloadPage::runSerialDownload(BaseDriver *link, const QString &file, bool network)
{
    // 20 * 1024 * 1024 bytes, or 20 MiB. The limit also keeps the size well within the int that
    // loadFile() is given.
    constexpr qint64 kMaxProgram = 20971520;
    QFile in(file);
    if (QFileInfo(file).suffix() != QLatin1String("down") || in.size() > kMaxProgram || !in.open(QIODevice::ReadOnly)) {
        // The two numbers tell the load errors apart: "1:0" is a wrong suffix, a file too large or
        // one that cannot be opened, and "0:1" below is a short read or data the engine refused.
        showMessage(tr("can not load down file!%1:%2").arg(1).arg(0), MessageDlg::Notice);
        return false;
    }
    std::vector<uchar> data(size_t(in.size()));
    const qint64 read = in.read(reinterpret_cast<char *>(data.data()), qint64(data.size()));
    // Both drivers are declared ahead of the engine that is given a pointer to one of them, so
    // they are destroyed after it. The same holds for `data`.
    PLCDriver serialDriver;
    G3MPLCDriver networkDriver;
    DownEngine engine;
    engine.setDriver(network ? static_cast<PLCBaseDriver *>(&networkDriver) : &serialDriver);
    engine.setNetworkMode(network ? 1 : 0);
    PlcHandler handler(this, &engine);
    // A short read is caught first, so the engine never gets a buffer whose tail was not filled
    // from the file.
    if (read != qint64(data.size()) || !engine.loadFile(data.data(), int(data.size()), true)) {
        showMessage(tr("can not load down file!%1:%2").arg(0).arg(1), MessageDlg::Notice);
        return false;
    }
    return engine.download(link, &handler);
}
