// qemu hands execv to the kernel, which cannot start a program built for another processor. Cross-built
// tests are linked with --wrap=execv, so that a death test can still start its own program afresh.
#include <unistd.h>

#include <cerrno>
#include <vector>

extern "C" int __real_execv(const char* path, char* const argv[]);

extern "C" int __wrap_execv(const char* path, char* const argv[]) {
    __real_execv(path, argv);
    if (errno != ENOEXEC) {
        return -1;
    }
    std::vector<const char*> command{QIM_EMULATOR, path};
    for (char* const* argument = argv + 1; *argument != nullptr; ++argument) {
        command.push_back(*argument);
    }
    command.push_back(nullptr);
    return __real_execv(QIM_EMULATOR, const_cast<char* const*>(command.data()));
}
