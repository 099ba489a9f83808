#include "SupervisorPictures.h"

#include <QtCore/QtGlobal>

// Outside any namespace: the macro names the resource's registration function.
void initSupervisorPictures()
{
    Q_INIT_RESOURCE(supervisorpictures);
}
