/*
 * Passes each fuzzer input unchanged to ProjectRecordCases::runInput and returns its result.
 */
#include "ProjectRecordCases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return ProjectRecordCases::runInput(data, size);
}
