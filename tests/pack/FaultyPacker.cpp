// A packing library with one entry point, which writes nothing and returns the first word of its mixed data.
#include <cstring>

#include "algo/utils/PackLibraryInterface.h"

int32_t packDocmentJpegs_qim(const uint8_t* /*jpeg*/, uint32_t /*size*/, const uint8_t* mixed,
                             uint32_t /*mixedSize*/, uint8_t* /*output*/) {
    int32_t result = 0;
    std::memcpy(&result, mixed, sizeof(result));
    return result;
}
