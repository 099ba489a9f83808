#include "DlgLoaderProgress.h"

DlgLoaderProgress::DlgLoaderProgress(QWidget *parent)
    : TransferProgressBar(parent)
{
    setRange(0, 100);
}
