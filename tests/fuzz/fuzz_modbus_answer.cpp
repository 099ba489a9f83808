/*
 * Passes each fuzzer input unchanged to runModbusAnswerInput and returns its result.
 */
#include "FuzzCase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return runModbusAnswerInput(data, size);
}
