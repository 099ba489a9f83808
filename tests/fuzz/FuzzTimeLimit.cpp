#include <cstdint>
#include <cstring>
#include <vector>

// Linked into the targets whose every wait is bounded by the device's time-outs and a byte
// count: an input that keeps one run busy for 2 s is a finding, unless the command line asks
// for another limit. Replay builds never call it.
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
