// Starts against the installed libraries and calls into both.
#include <cstdio>
#include <cstdlib>

#include "common/ThreadPool.h"
#include "config/GraphNodes.h"

int main() {
    auto name = qim::ThreadPool::detach("package", [] { return qim::getGraphNodeString(qim::COPY_NODE); });
    if (name.get() != "CopyNode") {
        std::fputs("the library gave a wrong node name\n", stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
