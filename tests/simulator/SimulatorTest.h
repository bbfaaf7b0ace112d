#pragma once

#include <map>
#include <string>

#include "config/DebugProperties.h"
#include "platform/Properties.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {

// Leaves the switches and the properties as it found them.
class SimulatorTest : public EntranceTest {
protected:
    // By their names without "vendor.debug.qim.".
    using Properties = std::map<std::string, const char*>;

    ~SimulatorTest() override {
        forceTestModeProp = 0;
        forceSeamLessProp = 0;
        setProperties({});
    }

    // In place of all that were set before.
    void setProperties(const Properties& properties) {
        const std::string prefix = "vendor.debug.qim.";
        for (const auto& [name, value] : m_properties) {
            property_set((prefix + name).c_str(), nullptr);
        }
        m_properties = properties;
        for (const auto& [name, value] : m_properties) {
            property_set((prefix + name).c_str(), value);
        }
    }

private:
    Properties m_properties;
};

}  // namespace qim::test
