/*
 * Checks each completion of a request as it comes in and reports breaches as gtest failures. The
 * callback installed by watch runs check first, then the request's own callback and the observer.
 * Under m_lock, check remembers which buffers came back and, at the final completion, how many
 * attachments the outputs had. That count doubles as the mark that the request is answered, and
 * expectNothingAttachedLate later compares it with the current one.
 */
#include "tests/support/Promise.h"

#include <gmock/gmock.h>

#include <utility>

#include "common/ImageAccess.h"
#include "host/Codec.h"
#include "host/plugins/adapter/AdapterControl.h"

namespace qim::test {
namespace {

// Adds one entry per holder, such as "request 7 input 0: " and the holder's name. Buffers without
// a host image are passed over, but the index still counts them.
void listHolds(const std::string& label, const Buffers& buffers, std::vector<std::string>& lines) {
    for (size_t index = 0; index < buffers.size(); ++index) {
        if (const host::HostImagePtr image = host::asHostImage(imageOf(buffers[index]))) {
            for (const std::string& user : image->lockHolders()) {
                lines.push_back((testing::Message() << label << " " << index << ": " << user).GetString());
            }
        }
    }
}

// Fails when an image comes back to the framework while the adapter or the codec may still use it.
void expectNotInUse(uint32_t requestId, const StreamBufferPtr& buffer) {
    const ImagePtr image = imageOf(buffer);
    const std::optional<int32_t> fd = fdOf(image);
    if (!fd) {
        return;
    }
    EXPECT_FALSE(adapter::isWorkingOn(*fd))
        << "request " << requestId << " handed back fd " << *fd << " while the adapter may still use it";
    EXPECT_FALSE(host::isCodecReading(*image))
        << "request " << requestId << " handed back fd " << *fd << " while the codec still reads it";
}

}  // namespace

std::shared_ptr<Promise> Promise::watch(const Request& request,
                                        std::function<void(const Completion&)> observer) {
    adapter::watchImagesInUse(true);
    auto promise = std::make_shared<Promise>(request);
    // The captures are made before the assignment, so own keeps the callback that is being
    // replaced. The lambda shares ownership of the promise, which therefore lives at least as long
    // as the callback; the promise in turn holds no request, so no cycle arises.
    request->callback = [promise, own = request->callback,
                         observe = std::move(observer)](const Completion& completion) {
        // This has released m_lock when it returns, so both callbacks below may query the promise,
        // and they already find it answered if this completion was final.
        promise->check(completion);
        if (own) {
            own(completion);
        }
        observe(completion);
    };
    return promise;
}

Promise::Promise(const Request& request)
    : m_requestId(request->requestId),
      m_inputs(request.inputs),
      m_outputs(request.outputs),
      m_imagesAreShared(request.imagesAreShared) {}

bool Promise::isAnswered() const {
    const MutexLock lock(m_lock);
    return m_attachCountAtAnswer.has_value();
}

// Reads only const members and takes no lock, which lets check call it while holding m_lock.
std::vector<std::string> Promise::lockedImages() const {
    const std::string name = "request " + std::to_string(m_requestId);
    std::vector<std::string> lines;
    listHolds(name + " input", m_inputs, lines);
    listHolds(name + " output", m_outputs, lines);
    return lines;
}

void Promise::expectNothingAttachedLate() const {
    const MutexLock lock(m_lock);
    // Before the final callback the current count stands in for the missing one and the comparison
    // holds. Afterwards, 2 attachments at the answer and 3 now would fail.
    EXPECT_EQ(m_attachCountAtAnswer.value_or(attachCount()), attachCount())
        << "request " << m_requestId << " had an image attached after its final callback";
}

void Promise::check(const Completion& completion) {
    const MutexLock lock(m_lock);
    EXPECT_EQ(completion.requestId, m_requestId) << "a completion came through another request's callback";
    EXPECT_FALSE(m_attachCountAtAnswer) << "request " << m_requestId << " got a callback after its final one";
    for (const StreamBufferPtr& buffer : completion.releasedBuffers) {
        // The set spans all completions of the request, so a buffer repeated in a later completion
        // is caught as well as one listed twice in the same completion.
        EXPECT_TRUE(m_handedBack.insert(buffer).second)
            << "request " << m_requestId << " handed a buffer back twice";
        expectNotInUse(m_requestId, buffer);
    }
    // Every status but this one counts as final.
    if (completion.status != IAlgoEntrance::STATUS_BUFFERS_RELEASED) {
        m_attachCountAtAnswer = attachCount();
        // Another request may rightly be using shared images at this moment, so the checks on the
        // whole request are left out for them. Buffers listed as released were checked above in
        // either case.
        if (!m_imagesAreShared) {
            for (const Buffers* buffers : {&m_inputs, &m_outputs}) {
                for (const host::HostStreamBufferPtr& buffer : *buffers) {
                    expectNotInUse(m_requestId, buffer);
                }
            }
        }
        if (!m_imagesAreShared) {
            EXPECT_THAT(lockedImages(), testing::IsEmpty()) << "at the final callback";
        }
    }
}

size_t Promise::attachCount() const {
    size_t count = 0;
    for (const host::HostStreamBufferPtr& output : m_outputs) {
        // Null outputs add nothing.
        count += output ? output->history().attachCount : 0;
    }
    return count;
}

}  // namespace qim::test
