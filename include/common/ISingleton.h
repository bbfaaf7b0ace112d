#pragma once

#include "platform/Export.h"

namespace qim {

// One instance for the whole process, built on first use and destroyed at exit.
template <typename T>
class QIM_EXPORT ISingleton {
public:
    static T& getInstance() {
        static T instance;
        return instance;
    }
};

}  // namespace qim
