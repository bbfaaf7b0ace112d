#include "config/DebugProperties.h"

#include "platform/Properties.h"

namespace {

int32_t readSwitch(const char* property, int32_t defaultValue) {
    return property_get_int32(property, defaultValue);
}

bool readSwitch(const char* property, bool defaultValue) {
    return property_get_bool(property, defaultValue);
}

}  // namespace

#define QIM_DEFINE_SWITCH(type, global, property, defaultValue) \
    type global = readSwitch(property, defaultValue);
QIM_DEBUG_PROPERTIES(QIM_DEFINE_SWITCH)

namespace qim {

const std::string S_ALGO_LIB_PATH = "/vendor/lib64/libtamo.dak.adapter.qim.so";

}  // namespace qim
