# What makes a target one of the project's public libraries.
include(GNUInstallDirs)

set(QIM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qim_algo)

# qim_public_headers(<header>...): installs headers of the calling folder, and with them those of algo/ and
# host/ that they include. The headers of platform/, config/ and include/common/ are all public already.
function(qim_public_headers)
    foreach(header IN LISTS ARGN)
        cmake_path(ABSOLUTE_PATH header NORMALIZE)
        get_property(installed GLOBAL PROPERTY QIM_PUBLIC_HEADERS)
        if(header IN_LIST installed)
            continue()
        endif()
        set_property(GLOBAL APPEND PROPERTY QIM_PUBLIC_HEADERS ${header})

        cmake_path(GET header PARENT_PATH folder)
        cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        install(FILES ${header} DESTINATION ${QIM_INSTALL_INCLUDEDIR}/${folder})

        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
        file(STRINGS ${header} included REGEX "^#include \"(algo|host)/")
        list(TRANSFORM included REPLACE "^#include \"([^\"]+)\".*" "${PROJECT_SOURCE_DIR}/\\1")
        qim_public_headers(${included})
    endforeach()
endfunction()

# qim_public_library(<target> <name>): the library leaves no symbol undefined, exports only what is marked
# QIM_EXPORT, and is known as qim::<name> both here and in the installed package.
function(qim_public_library target name)
    set(versionScript ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
    target_link_options(${target} PRIVATE LINKER:--version-script=${versionScript})
    # Clang leaves a sanitizer's runtime to the program.
    if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND QIM_SANITIZERS))
        target_link_options(${target} PRIVATE LINKER:--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES
        LINK_DEPENDS ${versionScript} EXPORT_NAME ${name} INSTALL_RPATH $ORIGIN)
    add_library(qim::${name} ALIAS ${target})
    install(TARGETS ${target} EXPORT qim_algo)
endfunction()
