#include "NtlinkAnswerCases.h"

#include <cstring>
#include <vector>

// Every wait of the probe is bounded by its time-outs and a byte count: an
// input that keeps one run busy for 2 s is a finding, unless the command
// line asks for another limit.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-timeout=", 9) == 0)
            return 0;
    }
    static std::vector<char *> arguments;
    static char limit[] = "-timeout=2";
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, limit);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return runNtlinkAnswerInput(data, size);
}
