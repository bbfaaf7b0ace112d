// What separately built code relies on: the adapter's structures, the entrance's slots, and the loader.
#include <dlfcn.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <filesystem>

#include "algo/AlgoEntrance.h"
#include "host/DeviceRoot.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kVector = sizeof(std::vector<int>);
constexpr size_t kString = sizeof(std::string);
constexpr size_t kMap = sizeof(std::map<int, int>);
constexpr size_t kHashMap = sizeof(std::unordered_map<int, int>);
constexpr size_t kCallable = sizeof(std::function<void()>);

// The widths of the fields, which must be all that the record has, in its order.
template <typename Record, typename... Fields>
std::vector<size_t> widthsOf(Fields Record::*... fields) {
    const Record record{};
    const auto start = reinterpret_cast<uintptr_t>(&record);
    uintptr_t end = start;
    std::vector<size_t> widths;
    const auto append = [&](const void* field, size_t width, size_t alignment) {
        end = (end + alignment - 1) / alignment * alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(field) - start, end - start) << "field " << widths.size();
        end += widths.emplace_back(width);
    };
    (append(&(record.*fields), sizeof(Fields), alignof(Fields)), ...);  // NOLINT(bugprone-sizeof-expression)
    EXPECT_EQ(end - start, sizeof(Record));
    return widths;
}

TEST(ProtocolTest, HeaderKeepsItsLayout) {
    using P = DAKRequestParams;
    const std::vector<size_t> expected = {4, 4, kVector, kVector, kVector, kVector, 8,       8,       8,   8,
                                          8, 8, 4,       4,       kVector, kString, kVector, kVector, kMap};
    EXPECT_EQ(
        widthsOf(&P::commandType, &P::requestType, &P::algoNames, &P::nodeSceneNames, &P::inputFrame,
                 &P::outputFrame, &P::reservedWord, &P::clientContext, &P::captureId, &P::frameFlag,
                 &P::frameNumber, &P::requestId, &P::resultType, &P::partialResultType, &P::reservedBytes0,
                 &P::callbackName, &P::reservedBytes1, &P::reservedBytes2, &P::extraMap),
        expected);

    using E = DAKExtraMapData;
    EXPECT_THAT(widthsOf(&E::valueType, &E::value, &E::strValue, &E::byteValue, &E::strList),
                ElementsAre(4, 8, kString, kVector, kVector));
}

TEST(ProtocolTest, FrameKeepsItsLayout) {
    using F = DAKFrameBuffer;
    const std::vector<size_t> expected = {4, 4, 4, 4, 16, 16, 4, 16, 16, 4, 16, 32, 8, 32, 4, kMap};
    EXPECT_EQ(widthsOf(&F::format, &F::size, &F::width, &F::height, &F::stride, &F::scanline, &F::fdNum,
                       &F::fd, &F::fdSize, &F::planeNum, &F::planeSize, &F::planeData, &F::nativeHandle,
                       &F::reservedWords, &F::bufferType, &F::extraMap),
              expected);
    EXPECT_THAT(widthsOf(&QIMFrame::requestId, &QIMFrame::frame), ElementsAre(8, sizeof(F)));
}

TEST(ProtocolTest, RequestAndResultKeepTheirLayout) {
    using M = AdapterMetadata;
    EXPECT_THAT(widthsOf(&M::Metadata, &M::staticMetadataList, &M::characteristics, &M::physicalMetadataList,
                         &M::staticMetadataMap),
                ElementsAre(8, kVector, 8, kVector, kHashMap));

    using O = AdapterMetaOps;
    EXPECT_THAT(widthsOf(&O::updateMeta, &O::getMeta, &O::getAOSPMeta), testing::Each(kCallable));

    using Q = QIMRequestInterface;
    EXPECT_THAT(widthsOf(&Q::request, &Q::adapterMetadata, &Q::metaOps, &Q::resultCallback),
                ElementsAre(sizeof(DAKRequestParams), sizeof(M), sizeof(O), 8));

    using R = QIMResultInterface;
    EXPECT_THAT(widthsOf(&R::result, &R::frames, &R::adapterMetadata),
                ElementsAre(sizeof(DAKRequestParams), kVector, sizeof(M)));
}

// A pointer to a virtual member starts with its offset in the table, whose lowest bit some machines set.
template <typename... Members>
std::vector<size_t> slotsOf(Members... members) {
    return {std::bit_cast<std::array<uintptr_t, 2>>(members)[0] / sizeof(void*) + 1 ...};
}

TEST(ProtocolTest, VirtualOperationsKeepTheirSlots) {
    using I = IAlgoEntrance;
    EXPECT_THAT(
        slotsOf(&I::init, &I::uninit, &I::processRequest, &I::processResult, &I::getAlgoName, &I::configure,
                &I::flush, &I::queryAlgoInfo, &I::getTranslatedZoomRatio, &I::queryAlgoPreProcess,
                &I::getDakClient, &I::isSharedClient, &I::abortCaptureRequest, &I::cleanCaptureRequest,
                &I::endConfigure, &I::earlyOpen, &I::checkIsBufferDummy),
        testing::ElementsAreArray({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));

    using A = AlgoEntrance;
    EXPECT_THAT(slotsOf(&A::onEncodeWorkDone, &A::onEncodeError, &A::onDecodeWorkDone, &A::onDecodeError,
                        &A::ruleOfCheckFSM, &A::isNeedLock, &A::flushUnlockProcess, &A::lockedImgBufHook,
                        &A::setupPhysicalMeta, &A::inImgBufNeedLock, &A::outImgBufNeedLock,
                        &A::convertSATBufferInfoType),
                testing::ElementsAreArray({20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}));
}

// The loader runs once in a process, so each of these has a new one.
class LoaderDeathTest : public EntranceTest {
protected:
    LoaderDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Works on a device whose adapter library is `library`, or is missing, and exits.
    void runWithoutAnAdapter(const char* library, size_t expectedOpenErrors) {
        std::string root = testing::TempDir() + "deviceXXXXXX";
        EXPECT_NE(mkdtemp(root.data()), nullptr);
        host::setDeviceRoot(root);
        if (library != nullptr) {
            fs::create_directories(root + "/vendor/lib64");
            fs::create_symlink(fs::absolute(library), root + "/vendor/lib64/libtamo.dak.adapter.qim.so");
        }
        expectEverythingToFailCleanly(expectedOpenErrors);
        fs::remove_all(root);
        std::exit(HasFailure() ? EXIT_FAILURE : EXIT_SUCCESS);
    }

private:
    void expectEverythingToFailCleanly(size_t expectedOpenErrors) {
        const LogCapture log(QIM_LOG_LEVEL_ERROR);
        submit(RTYP_NODE, {1});
        submit(RAWPROC_NODE, {2});

        EXPECT_THAT(waitForAnswer(1), Failed(1));
        EXPECT_THAT(waitForAnswer(2), Failed(2));
        EXPECT_TRUE(entrance(RTYP_NODE)->flush(-1));
        EXPECT_FALSE(entrance(RAWPROC_NODE)->cleanCaptureRequest(1));
        TearDown();

        EXPECT_EQ(log.count("dlopen /vendor/lib64/libtamo.dak.adapter.qim.so error /"), expectedOpenErrors);
        EXPECT_EQ(log.count("cannot get dak interface"), 2U);
        EXPECT_THAT(adapter.commands(), IsEmpty());
        std::cerr << log;
    }
};

TEST_F(LoaderDeathTest, MissingLibraryIsReportedOnceAndEveryRequestFails) {
    EXPECT_EXIT(runWithoutAnAdapter(nullptr, 1), testing::ExitedWithCode(EXIT_SUCCESS), "");
}

TEST_F(LoaderDeathTest, LibraryWithoutTheEntryPointIsNoAdapter) {
    Dl_info hostLibrary{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&host::setDeviceRoot), &hostLibrary), 0);

    EXPECT_EXIT(runWithoutAnAdapter(hostLibrary.dli_fname, 0), testing::ExitedWithCode(EXIT_SUCCESS), "");
}

}  // namespace
}  // namespace qim::test
