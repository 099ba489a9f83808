// The main() of a grouped test program: "<program> <test> [Qt Test arguments]"
// runs the test registered under <test> (the base name of its source) as if it
// were a program of its own.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

using Entry = int (*)(int, char **);

std::map<std::string, Entry> &entries()
{
    // Filled by the tests' static registrations, whatever their order.
    static std::map<std::string, Entry> registered;
    return registered;
}

std::string baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    return name.substr(0, name.find('.'));
}

} // namespace

bool panelRegisterTestEntry(const char *file, int (*entry)(int, char **))
{
    return entries().emplace(baseName(file), entry).second;
}

int main(int argc, char *argv[])
{
    const auto found = argc > 1 ? entries().find(argv[1]) : entries().end();
    if (found == entries().end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]; its tests:\n", argv[0]);
        for (const auto &entry : entries())
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    // The test sees the path a program of its own would have: the application
    // name (temporary folders, settings, logs) stays the test's, so that tests
    // of one program running side by side keep apart.
    const std::string self = argv[0];
    const std::string::size_type slash = self.rfind('/');
    std::string alias = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + argv[1];
    argv[1] = &alias[0];
    return found->second(argc - 1, argv + 1);
}
