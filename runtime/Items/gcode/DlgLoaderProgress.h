#ifndef GCODE_DLGLOADERPROGRESS_H
#define GCODE_DLGLOADERPROGRESS_H

#include "TransferProgressBar.h"

namespace gcode {

// The bar a program download shows: over the runtime's main widget, whose
// screen the supervisor shows (a window of its own would be another client
// surface there).
class DlgLoaderProgress : public TransferProgressBar
{
    Q_OBJECT

public:
    explicit DlgLoaderProgress(QWidget *parent);
};

} // namespace gcode

#endif
