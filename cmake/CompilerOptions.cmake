# How everything in the project is compiled.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-fno-exceptions -Wall -Wextra -Wshadow -Wformat=2 -Wnon-virtual-dtor)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-Wthread-safety)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Notes about how older releases of GCC passed arguments on AArch64.
    add_compile_options(-Wno-psabi)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # Fires on plain std::string concatenation (GCC bug 105329).
        add_compile_options(-Wno-restrict)
    endif()
endif()

set(QIM_SANITIZERS "" CACHE STRING "What to pass to -fsanitize=; the first finding ends the program")
if(QIM_SANITIZERS)
    add_compile_options(-fsanitize=${QIM_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QIM_SANITIZERS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Instrumented code misleads these analyses; the other builds keep them.
        add_compile_options(-Wno-maybe-uninitialized -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
endif()
