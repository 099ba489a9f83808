/*
 * The timer has the box as its context, so a box closed early takes the pending reject with it.
 */
#include "DamagedProject.h"

#include "QSSMessageBox.h"

#include <QCoreApplication>
#include <QTimer>

void DamagedProject::notify(QWidget *parent)
{
    QSSMessageBox box(QSSMessageBox::Warning, QStringLiteral("PanelRuntime"),
                      QCoreApplication::translate("MainWindow", "Project is damaged!"), parent);
    QTimer::singleShot(kNoticeMs, &box, &QDialog::reject);
    box.exec();
}
