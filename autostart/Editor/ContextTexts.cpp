// Texts the supervisor translates under a context chosen as it runs: the
// message frames' buttons under each dialog's name, the address pages' labels
// under each page's class, the disk page's texts under "DownloadPage". Named
// here so that lupdate keeps them in the catalogues.
#include <QtGlobal>

namespace {

[[maybe_unused]] const char *const kContextTexts[] = {
    QT_TRANSLATE_NOOP("MessageDlg", "Yes"),
    QT_TRANSLATE_NOOP("MessageDlg", "No"),
    QT_TRANSLATE_NOOP("MessageDlg", "OK"),
    QT_TRANSLATE_NOOP("SMessageDlg", "Yes"),
    QT_TRANSLATE_NOOP("SMessageDlg", "No"),
    QT_TRANSLATE_NOOP("SMessageDlg", "OK"),
    QT_TRANSLATE_NOOP("DualNetWokPage", "NetWork"),
    QT_TRANSLATE_NOOP("DualNetWokPage", "Auto Get IP Address"),
    QT_TRANSLATE_NOOP("DualNetWokPage", "Static IP Address"),
    QT_TRANSLATE_NOOP("DualNetWokPage", "IP Address:"),
    QT_TRANSLATE_NOOP("DualNetWokPage", "Subnet Mask:"),
    QT_TRANSLATE_NOOP("DualNetWokPage", "GateWay:"),
    QT_TRANSLATE_NOOP("DualNetWokPage", "Apply"),
    QT_TRANSLATE_NOOP("NetWokPage", "The IP address is incomplete!"),
    QT_TRANSLATE_NOOP("NetWokPage", "The gateWay and IP address must be different!"),
    QT_TRANSLATE_NOOP("NetWokPage", "write error !"),
    QT_TRANSLATE_NOOP("DownloadPage", "ERROR:must be png file!"),
    QT_TRANSLATE_NOOP("DownloadPage", "ERROR:can not open logo image"),
    QT_TRANSLATE_NOOP("DownloadPage", "ERROR:can not output logo image"),
    QT_TRANSLATE_NOOP("DownloadPage", "import logo successfully"),
    QT_TRANSLATE_NOOP("DownloadPage", "OperationRecord"),
};

} // namespace
