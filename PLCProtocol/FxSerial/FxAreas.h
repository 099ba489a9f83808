#ifndef FXAREAS_H
#define FXAREAS_H

#include "MonitorFrames.h"

// The area tables of the Mitsubishi FX ports (areas from 32). In the read
// rows a bit area starts at the byte address of its bit image, in the write
// rows at the first bit number of the force commands.
namespace FxAreas {

const MonitorFrames::AreaRow *fx1n(int *count);
const MonitorFrames::AreaRow *fx2n(int *count);
const MonitorFrames::AreaRow *fx3u(int *count);

} // namespace FxAreas

#endif
