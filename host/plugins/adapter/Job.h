#pragma once

#include <vector>

#include "algo/dak/DakInterface.h"
#include "host/plugins/adapter/MappedFrame.h"

namespace qim::adapter {

// A processing request, kept beyond its submit call. By the time it runs the request may have been flushed
// or its input handed back, so it maps its images at once and never follows the metadata pointers.
class Job {
public:
    explicit Job(const QIMRequestInterface& request);

    const QIMRequestInterface& request() const { return m_request; }

    // Fills each output from the input at its index, or else from the first. False when a buffer was not
    // to be had. An output that has no buffer and is not to ask for one is left to the decoder.
    bool process();

private:
    void acquireOutputs();

    QIMRequestInterface m_request;
    std::vector<MappedFrame> m_inputs;
    std::vector<MappedFrame> m_outputs;
};

}  // namespace qim::adapter
