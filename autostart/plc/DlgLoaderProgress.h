#ifndef DLGLOADERPROGRESS_H
#define DLGLOADERPROGRESS_H

#include "TransferProgressBar.h"

// The bar of a BX300 user-file transfer (0 to 100), on the supervisor's screen.
class DlgLoaderProgress : public TransferProgressBar
{
    Q_OBJECT

public:
    explicit DlgLoaderProgress(QWidget *parent = nullptr);

    void setProgress(int value) { setValue(value); }
};

#endif
