/*
 * Checks that paths of the device are looked up below a directory of the host. The first tests use
 * the root that is set by default; the fixture then puts a temporary one in its place to try
 * paths, libraries and image files. The root is shared by the whole program, so the fixture has to
 * put the previous one back.
 */
#include "host/DeviceRoot.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

#include "algo/AlgoManager.h"
#include "config/StreamFormats.h"
#include "host/HostImage.h"
#include "platform/DynamicLibrary.h"
#include "tests/support/LogCapture.h"

namespace qim::host {
namespace {

namespace fs = std::filesystem;

TEST(DefaultDeviceRoot, IsThatOfTheBuild) {
    EXPECT_EQ(fs::weakly_canonical(deviceRoot()), fs::weakly_canonical(BUILD_DEVICE_ROOT));
}

// This program sets no property: the build's device root has those of a phone.
TEST(DefaultDeviceRoot, NamesThePlatformAsAPhoneDoes) {
    const test::LogCapture log(QIM_LOG_LEVEL_INFO);
    AlgoUtils::AlgoManager manager;
    manager.init(0);
    ASSERT_NE(manager.getAlgoEntrance(RTYP_NODE), nullptr);
    manager.uninit();

    EXPECT_FALSE(log.contains("can not get platform name")) << log;
    EXPECT_TRUE(log.contains("Algo platform name(host)")) << log;
}

class DeviceRootTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "qim_device_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directory(m_root / "vendor");
        setDeviceRoot(m_root);
    }

    void TearDown() override {
        setDeviceRoot(m_previousRoot);
        fs::remove_all(m_root);
    }

    const fs::path m_previousRoot = deviceRoot();
    fs::path m_root;
};

TEST_F(DeviceRootTest, NoPathLeadsOutOfTheRoot) {
    // A .. at the top stays at the top: /data/../../vendor/./a enters data, returns to the root,
    // stays there and ends at vendor/a.
    for (const char* path :
         {"/vendor/a", "vendor/a", "//vendor/a", "../../vendor/a", "/data/../../vendor/./a"}) {
        EXPECT_EQ(resolveDevicePath(path), m_root / "vendor/a") << path;
    }
}

TEST_F(DeviceRootTest, OpensLibrariesUnderTheRootOnly) {
    // RTLD_NEXT skips this program's own definitions, so the symbol leads to a shared library that
    // is already loaded here.
    Dl_info hostLibrary{};
    ASSERT_NE(dladdr(dlsym(RTLD_NEXT, "property_get"), &hostLibrary), 0);
    // The target is made absolute because a relative one would be taken from the link's own
    // directory.
    fs::create_symlink(fs::absolute(hostLibrary.dli_fname), m_root / "vendor/libplugin.so");

    void* handle = platform::openLibrary("vendor/libplugin.so", 0);
    ASSERT_NE(handle, nullptr) << dlerror();
    dlclose(handle);

    // The file exists on the host but is sought below the root, and the error must name that
    // place.
    EXPECT_EQ(platform::openLibrary(hostLibrary.dli_fname, RTLD_NOW), nullptr);
    EXPECT_THAT(dlerror(), testing::HasSubstr(m_root.string()));
}

TEST_F(DeviceRootTest, AnImageLoadsAsMuchOfAFileAsFits) {
    std::ofstream(m_root / "vendor/depth.Y8") << "abcdef";
    // Two by two pixels of one byte take four of the six bytes in the file. They are compared
    // after the failed load, which must not change them.
    const HostImagePtr image = makeImage(2, 2, Format_Y8);

    EXPECT_TRUE(image->loadFromFile("/vendor/depth.Y8"));
    EXPECT_FALSE(image->loadFromFile("/vendor/missing.Y8"));

    EXPECT_EQ(std::string(image->bytes().begin(), image->bytes().end()), "abcd");
}

}  // namespace
}  // namespace qim::host
