#include "OtherMakerAnswerCases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return runXbcSohoAnswerInput(data, size);
}
