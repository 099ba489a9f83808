#include "SupervisorTranslations.h"

#include <QtCore/QtGlobal>

// Outside any namespace: the macro names the resource's registration function.
void initSupervisorTranslations()
{
    Q_INIT_RESOURCE(supervisortranslations);
}
