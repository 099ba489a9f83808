/*
 * Builds the shared transfer bar under an object name of its own.
 */
#include "DlgLoaderProgress.h"

namespace gcode {

DlgLoaderProgress::DlgLoaderProgress(QWidget *parent)
    : TransferProgressBar(parent)
{
    setObjectName(QStringLiteral("loaderProgress"));
}

} // namespace gcode
