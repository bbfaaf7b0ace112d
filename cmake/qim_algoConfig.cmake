# find_package(qim_algo) gives qim::algo, the library, and qim::host, the platform under it on Linux.
include(CMakeFindDependencyMacro)
find_dependency(Threads)

include(${CMAKE_CURRENT_LIST_DIR}/qim_algoTargets.cmake)
