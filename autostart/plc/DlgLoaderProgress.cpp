/*
 * Places the transfer bar on the panel as it is built.
 */
#include "DlgLoaderProgress.h"

#include "TransferLook.h"

DlgLoaderProgress::DlgLoaderProgress(QWidget *parent)
    : TransferProgressBar(parent)
{
    TransferLook::placeOnPanel(this);
}
