#include "RuntimePictures.h"

#include <QtCore/QtGlobal>

// Outside any namespace: the macro names the resource's registration function.
void initRuntimePictures()
{
    Q_INIT_RESOURCE(runtimepictures);
}
