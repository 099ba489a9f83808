/*
 * Passes each fuzzer input unchanged to runS7AnswerInput and returns its result.
 */
#include "S7AnswerCases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return runS7AnswerInput(data, size);
}
