// Runs with QIM_DEVICE_ROOT set to the folder "device" beside this file.
#include <gtest/gtest.h>

#include "config/BaseConfigInfoDefine.h"
#include "platform/Properties.h"

namespace qim {
namespace {

// These two are initialised before main, from globals of another source file. C++ sets no order
// for such initialisers across files, so the last test checks that the values read here were
// already complete.
const int32_t kTestModeBeforeMain = forceTestModeProp;
const size_t kTagTextsBeforeMain = VendorTagUtils::tagStringMap.size();

TEST(LoadTimeTest, PropertiesSetBeforeLoadReachTheSwitches) {
    EXPECT_EQ(forceTestModeProp, 1);
    EXPECT_EQ(vssDumpProp, -7);
    EXPECT_FALSE(isAllPartialResultEnabled);
    // One property feeds both of these.
    EXPECT_EQ(callbackMetaGeneratorDumpProp, 1);
    EXPECT_EQ(livephotoMetaGeneratorDumpProp, 1);
}

TEST(LoadTimeTest, UnsetAndUnparsablePropertiesLeaveTheDefault) {
    EXPECT_EQ(inRtForceEnableProp, -1);
    EXPECT_EQ(encoderCompressRate, 13);
}

TEST(LoadTimeTest, PropertySetAfterLoadChangesNothing) {
    // The call itself succeeds, but the switch took its value at load time and keeps it.
    ASSERT_EQ(property_set("vendor.debug.qim.pipeline_skip", "1"), 0);
    EXPECT_EQ(pipelineSkipProp, 0);
}

TEST(LoadTimeTest, StaticInitialisersOfAProgramFindTheGlobalsComplete) {
    EXPECT_EQ(kTestModeBeforeMain, 1);
    EXPECT_EQ(kTagTextsBeforeMain, VendorTagUtils::kTagCount);
}

}  // namespace
}  // namespace qim
