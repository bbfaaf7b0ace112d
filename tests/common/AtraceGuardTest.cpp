#include "common/AtraceGuard.h"

#include <gmock/gmock.h>

#include "tests/support/TraceCapture.h"

namespace qim::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(AtraceGuardTest, NamesASectionAndClosesItWithItsScope) {
    const TraceCapture trace;
    {
        const AtraceGuard outer(true, AtraceGuard::kDefaultLabel, "reqNum: ", UINT64_MAX,
                                " ,id: ", uint8_t{65});
        const AtraceGuard inner(true, "processResult", "status: ", -1);
        EXPECT_THAT(trace.events(), ElementsAre("[QIM]AtraceGuard_reqNum: 18446744073709551615 ,id: 65",
                                                "[QIM]processResult_status: -1"));
    }
    EXPECT_THAT(trace.events(), ElementsAre(testing::_, testing::_, TraceCapture::kEnd, TraceCapture::kEnd));
}

TEST(AtraceGuardTest, NeedsBothTheSwitchAndTheCameraTag) {
    const TraceCapture trace;
    { const AtraceGuard switchedOff(false, "label"); }
    host::setTraceTags(~ATRACE_TAG_CAMERA);
    { const AtraceGuard otherTags(true, "label"); }
    EXPECT_THAT(trace.events(), IsEmpty());
}

TEST(AtraceGuardTest, AsksForTheTagAgainAtTheEnd) {
    const TraceCapture trace(0);
    {
        const AtraceGuard guard(true, "label");
        host::setTraceTags(ATRACE_TAG_CAMERA);
    }
    EXPECT_THAT(trace.events(), ElementsAre(TraceCapture::kEnd));
}

}  // namespace
}  // namespace qim::test
