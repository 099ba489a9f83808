/*
 * Applies the project's settings first, then the widget steps when there is a widget, and clears
 * the temporary folder last in either case.
 */
#include "InstalledProjectSteps.h"

#include "BoardCleaner.h"
#include "ConfigPanel.h"
#include "MainWidget.h"
#include "RuntimeSettings.h"
#include "ServerAutoRun.h"
#include "TransferPasswords.h"
#include "UtilsHelper.h"

void InstalledProjectSteps::run(MainWidget *widget)
{
    MainWidget::applyTimeZone();
    UtilsHelper::sync();
    loadTransferPasswords();
    ServerAutoRun::setDisableUpLoad(RuntimeSettings::getValue("/password/disableUpload").toBool());
    if (widget) {
        widget->applyRotation(true);
        widget->hide();
        // Without a panel there are no messages to close.
        if (ConfigPanel *panel = widget->configPanel())
            panel->closeAllMessages();
        widget->resetScreenSaver();
    }
    BoardCleaner::wipeTempFolder();
}
