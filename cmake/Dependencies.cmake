# The outside libraries, as imported targets that serve native and cross builds alike:
#
#   qim::uhdr                            libultrahdr, the library's one dependency
#   qim::lz4                             the host layer's codec
#   qim::exif  qim::jpeg  qim::lcms2     independent readers for the tests
#
# libultrahdr is the system's where that is recent enough. Otherwise scripts/fetch-ultrahdr unpacks Debian
# testing's, with the newer C and C++ runtime that it needs, into .deps/<arch>/. We still compile and link
# against the system's runtime, but every program starts under the unpacked loader and finds the unpacked
# libraries first. That includes libjpeg: a process has one libjpeg.so.62, the newer, which serves both
# libultrahdr and code compiled against the system's header.

# qim_import_library(<name> <header> <Debian package>): defines qim::<name> for lib<name>.
function(qim_import_library name header package)
    if(CMAKE_CROSSCOMPILING OR name STREQUAL "uhdr")
        set(where PATHS ${QIM_DEPS_DIR}/usr/include ${QIM_RUNTIME_DIR} NO_DEFAULT_PATH)
    endif()
    find_path(includeDir ${header} ${where} NO_CACHE)
    find_library(library ${name} ${where} NO_CACHE)
    if(NOT includeDir OR NOT library)
        message(FATAL_ERROR "lib${name} is missing: run scripts/setup, or install ${package}")
    endif()

    add_library(qim::${name} SHARED IMPORTED)
    set_target_properties(qim::${name} PROPERTIES IMPORTED_LOCATION ${library})
    target_include_directories(qim::${name} INTERFACE ${includeDir})
    if(CMAKE_CROSSCOMPILING AND EXISTS ${includeDir}/${CMAKE_LIBRARY_ARCHITECTURE})
        target_include_directories(qim::${name} INTERFACE ${includeDir}/${CMAKE_LIBRARY_ARCHITECTURE})
    endif()
endfunction()

# qim_check_runtime(<folder> <advice>): fails, with <advice>, unless <folder> holds the libraries that every
# program loads from it.
function(qim_check_runtime folder advice)
    set(missing)
    foreach(file IN ITEMS libc.so.6 libstdc++.so.6 libgcc_s.so.1 libjpeg.so.62 libuhdr.so)
        if(NOT EXISTS ${folder}/${file})
            list(APPEND missing ${file})
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "${folder} lacks ${missing}.\n${advice}")
    endif()
endfunction()

# Sets QIM_DEPS_DIR, QIM_RUNTIME_DIR (its libraries) and QIM_RUNTIME_LOADER (a file name in the latter).
function(qim_fetch_ultrahdr)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-ultrahdr ${QIM_DEBIAN_ARCH}
        OUTPUT_VARIABLE QIM_DEPS_DIR OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    # An unpacked folder that lost a file would otherwise show only as odd link errors, or programs that
    # do not start.
    set(refetch "Delete ${QIM_DEPS_DIR} and configure again, for scripts/fetch-ultrahdr to unpack it anew.")
    file(GLOB loader ${QIM_DEPS_DIR}/usr/lib/*/ld-linux*)
    list(LENGTH loader loaders)
    if(loaders EQUAL 0)
        message(FATAL_ERROR "${QIM_DEPS_DIR} has no loader, usr/lib/*/ld-linux*.\n${refetch}")
    elseif(loaders GREATER 1)
        list(JOIN loader ", " loader)
        message(FATAL_ERROR "${QIM_DEPS_DIR} has more than one loader: ${loader}.\n${refetch}")
    endif()
    cmake_path(GET loader PARENT_PATH QIM_RUNTIME_DIR)
    cmake_path(GET loader FILENAME QIM_RUNTIME_LOADER)
    qim_check_runtime(${QIM_RUNTIME_DIR} ${refetch})
    # So that two machines can tell whether they test against the same runtime.
    file(STRINGS ${QIM_DEPS_DIR}/VERSIONS versions)
    message(STATUS "Programs run against the packages unpacked in ${QIM_DEPS_DIR}:")
    foreach(version IN LISTS versions)
        message(STATUS "  ${version}")
    endforeach()
    return(PROPAGATE QIM_DEPS_DIR QIM_RUNTIME_DIR QIM_RUNTIME_LOADER)
endfunction()

# qim_runtime_link_options(<variable> <folder>): the options that make a target run against the runtime in
# <folder>. The search path is an RPATH because, unlike a RUNPATH, it also holds for indirect dependencies.
function(qim_runtime_link_options variable folder)
    set(isProgram $<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>)
    set(${variable}
        LINKER:--allow-shlib-undefined
        LINKER:--disable-new-dtags
        $<${isProgram}:LINKER:-rpath=${folder}>
        $<${isProgram}:LINKER:--dynamic-linker=${folder}/${QIM_RUNTIME_LOADER}>
        PARENT_SCOPE)
endfunction()

find_package(Threads REQUIRED)

if(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SYSTEM_UHDR QUIET IMPORTED_TARGET libuhdr>=1.4)
endif()

if(SYSTEM_UHDR_FOUND)
    add_library(qim::uhdr ALIAS PkgConfig::SYSTEM_UHDR)
else()
    qim_fetch_ultrahdr()
    qim_import_library(uhdr ultrahdr_api.h libuhdr-dev)
    qim_runtime_link_options(runtimeOptions ${QIM_RUNTIME_DIR})
    add_link_options(${runtimeOptions})
endif()

qim_import_library(lz4 lz4.h liblz4-dev)
qim_import_library(exif libexif/exif-data.h libexif-dev)
qim_import_library(jpeg jpeglib.h libjpeg-dev)
if(NOT SYSTEM_UHDR_FOUND)
    # Link against the one that will be loaded, or CMake warns that it hides the system's.
    set_target_properties(qim::jpeg PROPERTIES IMPORTED_LOCATION ${QIM_RUNTIME_DIR}/libjpeg.so.62)
endif()
qim_import_library(lcms2 lcms2.h liblcms2-dev)
