// The printer server's outcome, shown to the operator.

#include "MainWindow.h"

#include "QSSMessageBox.h"

namespace {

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

} // namespace

void MainWindow::slot_printerStatusChanged(PRINTER_STATUS status)
{
    const int index = int(status);
    const bool known = index >= 0 && index < int(sizeof kPrinterMessages / sizeof *kPrinterMessages);
    const QString text = known ? tr(kPrinterMessages[index]) : tr("Unknown Error!");
    QSSMessageBox(QSSMessageBox::Warning, tr("Print"), text, this).exec();
}
