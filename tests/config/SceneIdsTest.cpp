/*
 * Fixes which scene modes four predicates accept. acceptedBy walks the values from 0 to SCENE_END
 * and writes the accepted ones as runs, so a change of any range shows as a difference in text.
 */
#include "config/SceneIds.h"

#include <gtest/gtest.h>

#include <string>

namespace qim {
namespace {

// The accepted scene modes as "1 3 512-520".
std::string acceptedBy(bool (*predicate)(uint32_t)) {
    std::string runs;
    for (uint32_t scene = 0; scene <= SCENE_END; ++scene) {
        if (!predicate(scene)) {
            continue;
        }
        // A run opens where the scene below is refused and closes where the one above is.
        // Accepting 1, 3, 4 and 5 gives "1 3-5". At 0 the scene below wraps to UINT32_MAX, which
        // has to be refused or a run starting at 0 would lose its first number.
        if (!predicate(scene - 1)) {
            runs += (runs.empty() ? "" : " ") + std::to_string(scene);
        } else if (!predicate(scene + 1)) {
            runs += "-" + std::to_string(scene);
        }
    }
    return runs;
}

// The predicates are ranges of names: renumbering a scene would silently change its kind.
TEST(SceneIdsTest, EachKindHoldsExactlyItsScenes) {
    EXPECT_EQ(acceptedBy(isVideoSceneMode),
              "258 514-517 519-520 774-775 1024-1025 1280-1282 1796 1801-1802 2048-2077 2079 3072-3082 3329 "
              "3841 4608-4613 4864-4869 4872-4886 5888-5893 6144-6145 6400-6405 25344-25345 25347-25348");
    EXPECT_EQ(acceptedBy(isSatSceneMode),
              "512-520 769 1025 1280 1282 1794-1795 1798 1801 2049 2051-2053 2065 2074-2075 2077 3075-3077 "
              "4608 4872 4874-4876 4879 4882 4885 5888 6144 6404-6405 25345");
    EXPECT_EQ(acceptedBy(isEisSceneMode),
              "1 3 775 1282 1537 1801-1802 2048-2071 2073-2077 2079 2816-2817 3072-3079 3584 5121 6144 "
              "6400-6405 25344");
    EXPECT_EQ(acceptedBy(isInlineEisScene), "775 1801 2051-2071 2073-2077 2079 3584 6400-6405");
}

TEST(SceneIdsTest, ValuesWithTheTopBitAreOfNoKind) {
    // A predicate that looked only at the lower bits would accept the first value.
    for (const uint32_t scene : {0x80000000 | SCENE_EIS_SAT_VIDEO, UINT32_MAX}) {
        EXPECT_FALSE(isVideoSceneMode(scene) || isSatSceneMode(scene) || isEisSceneMode(scene) ||
                     isInlineEisScene(scene))
            << scene;
    }
}

}  // namespace
}  // namespace qim
