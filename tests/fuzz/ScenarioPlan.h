#ifndef SCENARIOPLAN_H
#define SCENARIOPLAN_H

#include "ModbusAnswerHarness.h"
#include "TagPlanStand.h"

#include <cstdio>
#include <cstdlib>

namespace UDRuntime {
class CommunicationDevice;
}

// Plans an answer scenario's tags on `device` into stand.plan, as the polling
// side does: a write hands its bytes over with the first tag, a bit write
// also in each container's tag buffer. The write bytes come apart from the
// scenario so that a checker may take them from its input. False when the
// device refuses the plan.
bool planScenario(UDRuntime::CommunicationDevice &device, TagPlanStand &stand, const AnswerScenario &scenario,
                  const char *writeData, int writeLen);

// A property of the code under fuzz that an input broke: reported and
// stopped like a sanitizer finding.
#define FUZZ_CHECK(condition)                                                                          \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                              \
        }                                                                                              \
    } while (false)

#endif
