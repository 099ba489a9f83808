/*
 * Carries a print job from hand-over to paper on a thread of its own. setPrintSource copies the
 * job into members while the thread is idle; run() then looks for the printer, sends it its
 * firmware and calls the page drawing for the job's kind. The drawing comes back here for each
 * page: makePageFileName sets the path, and printPage saves the bitmap there and has the model's
 * converter write its output to the printer's device node. Outcomes leave through report() as a
 * signal, and a failed step ends the run.
 */
#include "PrinterServer.h"

#include "AlarmPrintRecord.h"
#include "CommandRunner.h"
#include "FileSync.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "PanelDebug.h"
#include "RecipePrintRecord.h"
#include "SupportedPrinter.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Made by the first instance() call. Neither that nor releaseInstance() takes a lock, so the two
// must not run at once.
PrinterServer *g_server = nullptr;
std::atomic<int> g_pausePercent { 100 };

// The USB printer class driver's device-id request for a 200-byte buffer.
constexpr unsigned long kDeviceIdRequest = _IOC(_IOC_READ, 'P', 1, 200);
// Read direction, size 200 (0xC8), type 'P' (0x50) and number 1 pack to 0x80C85001; where _IOC
// packs them otherwise, the build stops here.
static_assert(kDeviceIdRequest == 0x80C85001UL, "the device-id request of the USB printer driver");
constexpr int kDeviceIdSize = 200;
constexpr int kBoardTypeWithUsbNode = 51;

// Indexed by print kind in makePageFileName, so the order must follow the kinds' values; %1 is the
// page, %2 the time.
const char *const kPagePatterns[] = {
    "/historydatarecord_%1_%2.pbm",
    "/alarmLog_%1_%2.pbm",
    "/alarm_%1_%2.pbm",
    "/recipe_%1_%2.pbm",
};

// The id text of the printer at `fd`, up to its terminating zero byte; null
// when the request fails. A plain file stands for a printer on a PC: its id
// text is the file "<node>.id".
QByteArray deviceId(int fd, const QString &node)
{
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
#ifdef PANEL_HOST_BUILD
        QFile idFile(node + QStringLiteral(".id"));
        if (!idFile.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray text = idFile.read(kDeviceIdSize - 2);
        return text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
#else
        Q_UNUSED(node);
        return QByteArray();
#endif
    }
    unsigned char buffer[kDeviceIdSize] = {};
    if (::ioctl(fd, kDeviceIdRequest, buffer) < 0)
        return QByteArray();
    buffer[kDeviceIdSize - 1] = 0;
    // A device id starts with a two-byte length, so the text begins at byte 2; the zero just set
    // in the last byte bounds it.
    const char *text = reinterpret_cast<const char *>(buffer + 2);
    return QByteArray(text, int(::strnlen(text, kDeviceIdSize - 3)));
}

// A 1-bit page as a binary PBM file ("P4"), written from the image's own
// rows: its pixel index 1 is black, as a PBM bit is, so no converted copy
// of the page (4.4 MB) is made on the way.
bool savePage(const QImage &page, const QString &path)
{
    if (page.format() != QImage::Format_Mono || page.colorCount() != 2 || qGray(page.color(1)) >= qGray(page.color(0)))
        return page.save(path, "PBM", 100);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray header = QStringLiteral("P4\n%1 %2\n").arg(page.width()).arg(page.height()).toLatin1();
    if (file.write(header) != header.size())
        return false;
    // A row of 4961 dots takes 621 bytes in PBM, while QImage pads its rows to 4-byte units, 624;
    // only the 621 are written.
    const qint64 rowBytes = (page.width() + 7) / 8;
    for (int y = 0; y < page.height(); ++y) {
        if (file.write(reinterpret_cast<const char *>(page.constScanLine(y)), rowBytes) != rowBytes)
            return false;
    }
    // A late write error shows here, before the converter reads the file.
    return file.flush();
}

bool copyInto(QFile &from, QFile &to)
{
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = from.read(chunk, sizeof chunk);
        if (n < 0)
            return false;
        if (n == 0)
            return to.flush();
        if (to.write(chunk, n) != n)
            return false;
    }
}

} // namespace

PrinterServer *PrinterServer::instance()
{
    if (!g_server) {
        // Its outcome crosses threads to whoever shows it.
        qRegisterMetaType<PRINTER_STATUS>("PRINTER_STATUS");
        g_server = new PrinterServer;
    }
    return g_server;
}

void PrinterServer::releaseInstance()
{
    delete g_server;
    g_server = nullptr;
}

PrinterServer::~PrinterServer()
{
    // A run ends by itself: its waits are the converter's (bounded by the
    // command runner) and its own short pauses.
    wait();
}

void PrinterServer::setPausePercent(int percent)
{
    g_pausePercent.store(qMax(0, percent));
}

void PrinterServer::pause(int ms)
{
    UtilsHelper::sleep(ms * g_pausePercent.load() / 100);
}

// Call it in the thread that owns the model and the default database connection, with a job of the
// type that belongs to kind, as the pointer is cast unchecked. During a print the call is ignored;
// a null job changes the kind and keeps the earlier data.
void PrinterServer::setPrintSource(void *job, int kind)
{
    if (isRunning())
        return;
    m_kind = kind;
    if (!job)
        return;
    switch (kind) {
    case DataLog:
        m_dataLog = *static_cast<const DataLogPrintRecord *>(job);
        m_dpi = m_dataLog.dpi;
        break;
    case AlarmLog:
    case CurrentAlarms: {
        const auto *record = static_cast<const AlarmPrintRecord *>(job);
        m_dpi = record->dpi;
        // Model column 7 becomes column 6 of the copy, which is how printAlarmPages counts.
        m_table = PrintTable::copy(record->model, { 0, 1, 2, 3, 4, 5, 7 });
        break;
    }
    case Recipe: {
        const auto *record = static_cast<const RecipePrintRecord *>(job);
        m_dpi = record->dpi;
        m_recipeId = record->recipeId;
        m_recipeName = record->recipeName;
        m_dataRecordName = record->dataRecordName;
        m_table = PrintTable::copy(record->model, { 0, 1 });
        readRecipeBlock(record->recipeId);
        break;
    }
    default:
        break;
    }
}

// The recipe's list row, read where the project database's default
// connection lives (the caller's thread).
void PrinterServer::readRecipeBlock(int recipeId)
{
    m_recipeBlock.clear();
    QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    query.prepare(QStringLiteral("select StorageLocation,Path,DisplayName,SynchronizeOffline,Version from RecipeList "
                                 "where Id = ?"));
    query.addBindValue(recipeId);
    if (!query.exec() || !query.next())
        return;
    const int sync = query.value(3).toInt();
    // Value 5 is binary 101 and gives True, False, True for bits 0, 1 and 2.
    auto flag = [sync](int bit) { return (sync >> bit) & 1 ? QStringLiteral("True") : QStringLiteral("False"); };
    // drawRecipeBlock reads these by position, so Version goes third here though it is selected
    // last.
    m_recipeBlock << query.value(0).toString() << query.value(1).toString() << query.value(4).toString() << flag(0)
                  << flag(1) << flag(2);
}

QString PrinterServer::printerNode()
{
    const bool usbNode = QFileInfo::exists(UtilsHelper::boardPath(QStringLiteral("/etc/HMI_T113")))
                         || HMIMetaInfo::deviceType() == kBoardTypeWithUsbNode;
    return UtilsHelper::boardPath(usbNode ? QStringLiteral("/dev/usb/lp0") : QStringLiteral("/dev/lp0"));
}

bool PrinterServer::readPrinterModel(QString &model)
{
    const QString node = printerNode();
    const QByteArray path = QFile::encodeName(node);
    if (::access(path.constData(), F_OK) != 0)
        return false;
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray id = deviceId(fd, node);
    ::close(fd);
    // The model is found by position, not by key: in "MFG:A;MDL:X100;CMD:B" the second item is
    // MDL:X100, and its part after the colon gives X100.
    const QStringList items = QString::fromLatin1(id).split(QLatin1Char(';'));
    if (items.size() < 2)
        return false;
    const QStringList parts = items.at(1).split(QLatin1Char(':'));
    if (parts.size() < 2)
        return false;
    model = parts.at(1);
    return true;
}

int PrinterServer::findSupportedPrinter(const QString &model)
{
    return SupportedPrinter::find(model);
}

void PrinterServer::report(PRINTER_STATUS status)
{
    emit printerStatusChanged(status);
}

// Order matters: the model picks the table row, the row names the firmware, and m_modelIndex is
// set only when the firmware went through, since sendFileToPrinter takes its converter from it.
// The firmware is sent anew for each print.
bool PrinterServer::detectPrinter()
{
    QString model;
    if (!readPrinterModel(model)) {
        report(PRINTER_OFFLINE);
        PANEL_DEBUG << "PRINTER_OFFLINE";
        pause(1000);
        return false;
    }
    pause(1000);
    const int row = findSupportedPrinter(model);
    if (row < 0) {
        report(PRINTER_NONSUPPORT);
        PANEL_DEBUG << "PRINTER_NONSUPPORT" << model;
        return false;
    }
    if (!sendFirmware(row)) {
        report(PRINTER_FIREWARE_ERR);
        PANEL_DEBUG << "PRINTER_FIREWARE_ERR";
        pause(5000);
        return false;
    }
    m_modelIndex = row;
    return true;
}

// The firmware file, copied unchanged into the printer node.
bool PrinterServer::sendFirmware(int row)
{
    QFile firmware(UtilsHelper::boardPath(SupportedPrinter::row(row).firmwareFile));
    QFile node(printerNode());
    if (!firmware.open(QIODevice::ReadOnly) || !node.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return copyInto(firmware, node);
}

void PrinterServer::makePageFileName(int page)
{
    const int kind = m_kind;
    // Keeps the index within kPagePatterns. A Recipe job's page 2 at 14:05:09 ends in
    // /recipe_2_14-05-09.pbm.
    if (kind < DataLog || kind > Recipe)
        return;
    const QString time = UtilsHelper::getCurrentTime().toString(QStringLiteral("hh-mm-ss"));
    m_pageFilePath = m_printFolder + QString::fromLatin1(kPagePatterns[kind]).arg(page).arg(time);
}

// A page's file lives only until the converter has run on it. On failure the whole temp folder is
// cleared as well, and the false ends the drawing through finishPage.
bool PrinterServer::printPage(QImage &page)
{
    if (savePage(page, m_pageFilePath) && sendFileToPrinter()) {
        QFile::remove(m_pageFilePath);
        return true;
    }
    report(PRINTER_TASK_ERR);
    PANEL_DEBUG << "PRINTER_TASK_ERR";
    removeTempFolder();
    return false;
}

// The model's converter on the page file, its output appended to the node.
bool PrinterServer::sendFileToPrinter()
{
    if (m_modelIndex < 0 || !QFileInfo::exists(m_pageFilePath))
        return false;
    // Cut at spaces, so no single argument may contain one. The first word is the program and the
    // page path goes last; the command must hold at least one word, as takeFirst needs it.
    QStringList arguments = SupportedPrinter::row(m_modelIndex).converterCommand.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString program = arguments.takeFirst();
    arguments << m_pageFilePath;
    return CommandRunner::instance()->runToFile(program, arguments, printerNode()).ok();
}

void PrinterServer::removeTempFolder()
{
    const QString folder = UtilsHelper::boardPath(QStringLiteral("/home/temp"));
    if (QDir(folder).removeRecursively()) {
        // The folder's entry stood in its parent, so the parent is what gets synced.
        FileSync::syncFolder(QFileInfo(folder).absolutePath());
        PANEL_DEBUG << "delete  success !";
    } else {
        PANEL_DEBUG << "delete  failed !";
    }
}

void PrinterServer::run()
{
    if (!detectPrinter())
        return;
    report(PRINTER_PRINTING);
    m_printFolder = UtilsHelper::HMIFunctionPath(HMIFunction_PrintPages);
    // savePage opens its file but makes no folders, so the folder must exist before the first
    // page.
    if (!m_printFolder.isEmpty())
        QDir().mkpath(m_printFolder);
    switch (m_kind) {
    case DataLog:
        printDataLogPages();
        break;
    case AlarmLog:
        printAlarmLogPages();
        break;
    case CurrentAlarms:
        printCurrentAlarmPages();
        break;
    case Recipe:
        printRecipePages();
        break;
    default:
        break;
    }
}
