# The rest of `cmake --install`, and the package for find_package(qim_algo):
#
#   lib/                        libqim_algo.so (qim::algo) and libqim_host.so (qim::host)
#   lib/qim_algo/device/        the default device root, with the plug-ins and the property file
#   lib/qim_algo/runtime/       libultrahdr and the runtime it needs, unless it is the system's
#   lib/cmake/qim_algo/         the package
#   include/qim_algo/           the public headers
include(CMakePackageConfigHelpers)

set(dataDir ${CMAKE_INSTALL_LIBDIR}/qim_algo)
set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/qim_algo)

# Installs the plug-ins that <folder> and its subfolders build into the device root, each at its device path.
function(qim_install_plugins folder)
    get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_property(location TARGET ${target} PROPERTY LIBRARY_OUTPUT_DIRECTORY)
        cmake_path(IS_PREFIX QIM_DEVICE_ROOT "${location}" isPlugin)
        if(isPlugin)
            cmake_path(RELATIVE_PATH location BASE_DIRECTORY ${QIM_DEVICE_ROOT})
            install(TARGETS ${target} LIBRARY DESTINATION ${dataDir}/device/${location})
        endif()
    endforeach()
    get_directory_property(subfolders DIRECTORY ${folder} SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        qim_install_plugins(${subfolder})
    endforeach()
endfunction()

qim_install_plugins(${PROJECT_SOURCE_DIR}/host)
install(FILES host/device/vendor/build.prop DESTINATION ${dataDir}/device/vendor)

install(DIRECTORY platform config include/common DESTINATION ${QIM_INSTALL_INCLUDEDIR}
    PATTERN *.cpp EXCLUDE PATTERN CMakeLists.txt EXCLUDE)

if(QIM_RUNTIME_DIR)
    install(DIRECTORY ${QIM_RUNTIME_DIR}/ DESTINATION ${dataDir}/runtime USE_SOURCE_PERMISSIONS
        FILES_MATCHING PATTERN *.so.* PATTERN pkgconfig EXCLUDE PATTERN cmake EXCLUDE)
    install(DIRECTORY ${QIM_DEPS_DIR}/usr/share/doc/ DESTINATION ${dataDir}/runtime/doc
        FILES_MATCHING PATTERN copyright)
    # Whoever links one of the libraries gets the options with it.
    qim_runtime_link_options(runtimeOptions $<INSTALL_PREFIX>/${dataDir}/runtime)
    target_link_options(qim_headers INTERFACE "$<INSTALL_INTERFACE:${runtimeOptions}>")
endif()

set_target_properties(qim_headers PROPERTIES EXPORT_NAME headers)
install(TARGETS qim_headers EXPORT qim_algo)
install(EXPORT qim_algo NAMESPACE qim:: FILE qim_algoTargets.cmake DESTINATION ${packageDir})
write_basic_package_version_file(qim_algoConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/qim_algoConfig.cmake ${PROJECT_BINARY_DIR}/qim_algoConfigVersion.cmake
    DESTINATION ${packageDir})
