// Printing: the printer server's outcome shown to the operator, screenshots,
// and the serial printer's bitmap and text jobs.

#include "MainWindow.h"

#include "ArgumentText.h"
#include "ExportFileTime.h"
#include "ExportTarget.h"
#include "FileSync.h"
#include "HMIFunctionType.h"
#include "HMIService.h"
#include "LogerFactory.h"
#include "PanelDebug.h"
#include "PrintDriver.h"
#include "PrintDriverThread.h"
#include "QSSMessageBox.h"
#include "RuntimeLogs.h"
#include "ScreenView.h"
#include "SenderBlocker.h"
#include "UtilsHelper.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>

namespace {

// Indexed by the PRINTER_STATUS value, so the order must match that enumeration. The macro only
// marks the texts for translation; tr() translates them when they are shown, so a change of
// language is followed.
const char *const kPrinterMessages[] = {
    QT_TRANSLATE_NOOP("MainWindow", "Printer is not connected!"),
    QT_TRANSLATE_NOOP("MainWindow", "Printer model does not support!"),
    QT_TRANSLATE_NOOP("MainWindow", "Firmware does not exist or is not readable!"),
    QT_TRANSLATE_NOOP("MainWindow", "Print job error!"),
    QT_TRANSLATE_NOOP("MainWindow", "There is no data to be printed!"),
    QT_TRANSLATE_NOOP("MainWindow", "Print successfully!"),
    QT_TRANSLATE_NOOP("MainWindow", "Print failed!"),
    QT_TRANSLATE_NOOP("MainWindow", "Print suspend!"),
    QT_TRANSLATE_NOOP("MainWindow", "Is the print ..."),
};

// Written to the status tag when a job is refused before it starts.
constexpr int kStatusFailed = 12;

// A tag id of 0 or less means that no status is wanted, so callers pass -1 without testing it
// themselves.
void writeStatus(int tagId, int code)
{
    HMIService *service = HMIService::getHMIService();
    if (tagId > 0 && service)
        service->setTagValue(tagId, QVariant(code), 0, 0, false, true, 0, false);
}

// A number of the argument text, or the value of the tag a "12%1" field
// names; false when the value is no whole number.
bool numberField(const QString &field, int *value)
{
    // A tag's value is read as text so that fractions are refused: 40 passes and 40.5 fails, where
    // a direct conversion of the value to int would round it. Spaces around the number are
    // allowed.
    bool ok = false;
    if (ArgumentText::isTagReference(field)) {
        HMIService *service = HMIService::getHMIService();
        const int tagId = ArgumentText::referencedTagId(field);
        if (!service || tagId <= 0)
            return false;
        *value = service->tagValue(tagId).toString().trimmed().toInt(&ok, 10);
    } else {
        *value = field.trimmed().toInt(&ok, 10);
    }
    return ok;
}

// Where a screenshot goes: the panel's data folder (stamped alone), or the
// folder "Screenshots" on the SD card or USB disk; empty when there is none.
QString screenshotFolder(int storage)
{
    if (storage == ExportTarget::Local) {
        const QString folder = UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory);
        // mkpath() also succeeds when the folder is already there, so false means that it could
        // not be made.
        if (!QDir().mkpath(folder))
            return QString();
        MainWindow::stampLocalTime(folder, false);
        return folder;
    }
    // A panel path means nothing on a removable disk: the medium's own folder.
    ExportTarget target = ExportTarget::forStorage(storage, -1);
    // The medium must be prepared before its subfolder is entered; the || keeps that order and
    // stops at the first failure.
    if (!target.prepare() || !target.enterSubFolder(QStringLiteral("Screenshots")))
        return QString();
    return target.folder();
}

// A width raised to a multiple of 4 (the bitmap rows need no fill then),
// lowered instead where rising would pass the screen's edge.
int bitmapWidth(int x, int width, int maxWidth)
{
    // On a screen 800 wide, width 101 at x 0 becomes 104. At x 701 a width of 99 would rise to 100
    // and end at 801, so it is lowered to 96.
    const int up = (width + 3) / 4 * 4;
    return x + up <= maxWidth ? up : width / 4 * 4;
}

} // namespace

// Logs the outcome and shows it to the operator. The box runs its own event loop, so the call
// returns only after it is closed.
void MainWindow::slot_printerStatusChanged(PRINTER_STATUS status)
{
    const int index = int(status);
    // The status is used as an index, so a value outside the table must be caught here; it gives
    // the "Unknown Error!" text.
    const bool known = index >= 0 && index < int(sizeof kPrinterMessages / sizeof *kPrinterMessages);
    const QString text = known ? tr(kPrinterMessages[index]) : tr("Unknown Error!");
    // What the operator was told goes into the user log beside the start and the logons.
    LogerFactory::log(RuntimeLogs::kUserLogger, 1, "Print: %s", text.toUtf8().constData());
    QSSMessageBox(QSSMessageBox::Warning, tr("Print"), text, this).exec();
}

// The failure number comes from two enumerations, the refusals of PrintDriverThread and the
// failures of PrintDriver. Their values must stay distinct, or the switch no longer compiles. Port
// and detail are empty when the call comes from refuseSerialPrint.
void MainWindow::slot_serialPrintFailed(int failure, const QString &port, const QString &detail)
{
    using Driver = PrintDriver::Failure;
    QString text;
    switch (failure) {
    case PrintDriverThread::NotEnabled:
        text = tr("Print failed: serial printing is off in the project's print settings.");
        break;
    case PrintDriverThread::Busy:
        text = tr("Print refused: the serial printer is still busy with the last job.");
        break;
    case PrintDriverThread::OffScreen:
        text = tr("Print refused: the region to print is not on the screen.");
        break;
    case int(Driver::PortNotOpen):
        // Both values go into one arg() call, which fills the places in a single pass: a percent
        // sign within the port name cannot be mistaken for the place of the detail.
        text = tr("Print failed: no printer on %1 (%2).")
                   .arg(port, detail.isEmpty() ? tr("its port cannot be opened") : detail);
        break;
    case int(Driver::NoAnswer):
        text = tr("Print failed: the printer on %1 does not answer.").arg(port);
        break;
    case int(Driver::PaperOut):
        text = tr("Print failed: the printer on %1 is out of paper.").arg(port);
        break;
    case int(Driver::PrinterError):
        text = tr("Print failed: the printer on %1 reports an error.").arg(port);
        break;
    case int(Driver::NoTextPrinting):
        text = tr("Print failed: the printer model set for %1 prints no texts.").arg(port);
        break;
    case int(Driver::BadBitmap):
        text = tr("Print failed: the picture could not be prepared for the printer.");
        break;
    default:
        // A code without a text of its own falls back to the general failure message, taken from
        // the table by its status value.
        text = tr(kPrinterMessages[PRINTER_FAILED]);
        break;
    }
    // The text is passed as an argument to "%s" and not as the format itself, so a percent sign in
    // the port or detail does no harm.
    LogerFactory::log(RuntimeLogs::kUserLogger, 1, "Print: %s", text.toUtf8().constData());
    QSSMessageBox(QSSMessageBox::Warning, tr("Print"), text, this).exec();
}

// Connects the failure report each time the printer is fetched. UniqueConnection keeps one failure
// from opening several boxes, and it works only with a member function as the slot, not with a
// lambda.
PrintDriverThread *MainWindow::serialPrinter()
{
    PrintDriverThread *printer = PrintDriverThread::instance();
    connect(printer, &PrintDriverThread::jobFailed, this, &MainWindow::slot_serialPrintFailed, Qt::UniqueConnection);
    return printer;
}

// Queued, so the caller returns before the message box opens and starts its event loop.
void MainWindow::refuseSerialPrint(int failure)
{
    QMetaObject::invokeMethod(
        this, [this, failure] { slot_serialPrintFailed(failure, QString(), QString()); }, Qt::QueuedConnection);
}

// Saves the main view as a PNG on the storage named in the first field, then reports the result
// with the printer's messages. Popups are windows of their own and are not in the picture.
void MainWindow::PrintScreen(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { PrintScreen(arguments); }))
        return;
    const int storage = ExportTarget::storageCode(ArgumentText(arguments).field(0));
    bool saved = false;
    {
        // The inner braces lift the blocker before the message box opens at the end.
        const SenderBlocker blocker(sender());
        const QPixmap shot = m_mainView ? m_mainView->viewport()->grab() : QPixmap();
        // Each failure leads to the same end: no picture gives no folder, no folder writes no
        // file, and saved stays false.
        const QString folder = shot.isNull() ? QString() : screenshotFolder(storage);
        if (!folder.isEmpty()) {
            const QString path = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder)
                                     .arg(m_currentScreenId)
                                     .arg(UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
            // Written whole or not at all: a medium pulled halfway keeps no torn picture.
            QSaveFile file(path);
            // The order counts: commit() moves the finished file to its name, so only after it is
            // there something at the path to sync. The first step that fails skips the rest.
            saved = file.open(QIODevice::WriteOnly) && shot.save(&file, "PNG") && file.commit()
                    && FileSync::syncFile(path);
            if (saved)
                stampLocalTime(path, true);
            else
                PANEL_DEBUG << "screenshot not written:" << path;
        }
    }
    slot_printerStatusChanged(saved ? PRINTER_SUCCESS : PRINTER_FAILED);
}

// Prints a region of the main view. The fields are x, y, width and height, two more numbers for
// the job's geometry and, if wanted, a tag reference for the status, as in
// "10,20,200,100,0,0,15%1".
void MainWindow::PrintBitMap(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { PrintBitMap(arguments); }))
        return;
    const ArgumentText args(arguments);
    int values[6] = {};
    // One field that gives no whole number ends the call before the printer is touched, without a
    // message or a status.
    for (int i = 0; i < 6; ++i) {
        if (!numberField(args.field(i), &values[i]))
            return;
    }
    int x = values[0], y = values[1], width = values[2], height = values[3];
    const int statusTagId = args.hasFields(7) && args.isTagReference(6) ? args.referencedTagId(6) : -1;
    QWidget *screen = m_mainView ? m_mainView->viewport() : nullptr;
    if (!screen)
        return;
    // Each axis is clipped at its own edge; the other keeps its size.
    if (x + width > screen->width())
        width = screen->width() - x;
    // On a screen 480 high, y 400 with height 100 is cut to 80. A region starting below the edge,
    // at y 500, gets height -20, and the test below refuses it.
    if (y + height > screen->height())
        height = screen->height() - y;
    PrintDriverThread *printer = serialPrinter();
    // A running job must keep its fields, so a new one is refused and not queued. If the printer
    // is busy and the region is also off the screen, busy is what gets reported.
    if (x < 0 || y < 0 || width < 0 || height < 0 || values[4] < 0 || values[5] < 0 || printer->isRunning()) {
        writeStatus(statusTagId, kStatusFailed);
        refuseSerialPrint(printer->isRunning() ? PrintDriverThread::Busy : PrintDriverThread::OffScreen);
        return;
    }
    // Rounded only after the checks, and used for both the grab and the geometry, so that the two
    // agree.
    width = bitmapWidth(x, width, screen->width());
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    const QImage region = screen->grab(QRect(x, y, width, height)).toImage().convertToFormat(QImage::Format_RGB32);
    region.save(&buffer, "BMP");
    // Mode 0 prints the bitmap, mode 1 in JS_PrintText the text. All fields must be set before
    // startPrint(), which sets the job going with them.
    printer->setMode(0);
    printer->setBitmapGeometry(width, height, values[4], values[5]);
    printer->setBitmap(bmp);
    printer->setStatusTagId(statusTagId);
    printer->startPrint();
}

// Prints a text for a script. An empty text is dropped silently; while another job runs, the call
// is refused with status and message, as in PrintBitMap.
void MainWindow::JS_PrintText(QScriptValue args, int delayTimeTagId, int statusTagId)
{
    // Turned into a QString while still on the calling thread, since a script value may be tied to
    // that thread's engine. The call on the GUI thread gets a new value made from the text alone,
    // bound to no engine.
    const QString text = args.toString();
    // The job's fields are the GUI thread's, as the other callers' are.
    if (text.isEmpty() || runOnGuiThread([this, text, delayTimeTagId, statusTagId] {
            JS_PrintText(QScriptValue(text), delayTimeTagId, statusTagId);
        }))
        return;
    PrintDriverThread *printer = serialPrinter();
    if (printer->isRunning()) {
        writeStatus(statusTagId, kStatusFailed);
        refuseSerialPrint(PrintDriverThread::Busy);
        return;
    }
    printer->setMode(1);
    printer->setText(text);
    printer->setStatusTagId(statusTagId);
    printer->setParameterFromTag(delayTimeTagId);
    printer->startPrint();
}
