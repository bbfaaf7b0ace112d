# cmake -DNM=<nm> -DLIBRARY=<library> -DEXPECTED=<list> -P CheckExports.cmake
#
# Fails unless the library exports every function of the list, which the framework's other libraries are
# built against. Each line of the list is one signature as `nm -DC` spells it, but with `std::string` for the
# standard string and without allocators or ABI tags; a line that begins with '#' says what follows.
cmake_minimum_required(VERSION 3.25)

# Spells a signature as the list does, whichever demangler wrote it.
function(normalise variable)
    set(name "${${variable}}")
    string(REPLACE "> >" ">>" name "${name}")
    string(REPLACE "> >" ">>" name "${name}")
    string(REPLACE "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char>>"
                   "std::string" name "${name}")
    string(REGEX REPLACE ", std::allocator<([^<>]|<[^<>]*>)*>>" ">" name "${name}")
    string(REPLACE "[abi:cxx11]" "" name "${name}")
    set(${variable} "${name}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${LIBRARY}: ${errors}")
endif()

# Each line is an address, a type letter and the name; only defined code counts.
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ [TW] (.+)$")
        set(name "${CMAKE_MATCH_1}")
        normalise(name)
        list(APPEND exported "${name}")
    endif()
endforeach()

file(STRINGS ${EXPECTED} expected REGEX "^[^#]")
set(missing "")
foreach(signature IN LISTS expected)
    normalise(signature)
    if(NOT signature IN_LIST exported)
        string(APPEND missing "\n    ${signature}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${LIBRARY} does not export:${missing}")
endif()
list(LENGTH expected count)
message(STATUS "all ${count} signatures are exported")
