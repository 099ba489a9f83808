/*
 * Exports the marked classes while the library is built, imports them elsewhere.
 */
#ifndef PANELSHAREDGLOBAL_H
#define PANELSHAREDGLOBAL_H

#include <QtCore/qglobal.h>

#if defined(PANELSHARED_LIBRARY)
#  define PANELSHARED_EXPORT Q_DECL_EXPORT
#else
#  define PANELSHARED_EXPORT Q_DECL_IMPORT
#endif

#endif
