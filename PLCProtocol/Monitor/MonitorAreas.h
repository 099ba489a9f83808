#ifndef MONITORAREAS_H
#define MONITORAREAS_H

#include "MonitorFrames.h"

// The area tables of the maker's G-series PLCs (areas from 32).
namespace MonitorAreas {

// G1M and G2M: 12 areas.
const MonitorFrames::AreaRow *g1m(int *count);
// G3M: 15 areas.
const MonitorFrames::AreaRow *g3m(int *count);

} // namespace MonitorAreas

#endif
