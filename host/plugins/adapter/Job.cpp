/*
 * Copies a request's inputs to its outputs through mappings made when the job was constructed.
 * process() first has the library supply the missing output buffers, then copies frame by frame
 * and stops at the first one that is not mapped.
 */
#include "host/plugins/adapter/Job.h"

#include "host/plugins/adapter/AdapterControl.h"
#include "host/plugins/adapter/Busy.h"
#include "host/plugins/adapter/Results.h"

namespace qim::adapter {

Job::Job(const QIMRequestInterface& request)
    : m_request(request),
      m_inputs(request.request.inputFrame.begin(), request.request.inputFrame.end()),
      m_outputs(request.request.outputFrame.begin(), request.request.outputFrame.end()) {}

bool Job::process() {
    acquireOutputs();
    for (size_t index = 0; index < m_outputs.size(); ++index) {
        const DAKFrameBuffer& output = m_request.request.outputFrame[index];
        // Without inputs there is nothing to copy, and the job still succeeds.
        if (m_inputs.empty() || (output.fdNum == 0 && !awaitsBuffer(output))) {
            continue;
        }
        // With 2 inputs and 3 outputs, the outputs take inputs 0, 1 and 0.
        const MappedFrame& source = m_inputs[index < m_inputs.size() ? index : 0];
        if (!source.isMapped() || !m_outputs[index].isMapped()) {
            return false;
        }
        m_outputs[index].copyFrom(source);
    }
    return true;
}

void Job::acquireOutputs() {
    QIMResultInterface call = bufferCallFor(m_request);
    if (call.result.outputFrame.empty()) {
        return;
    }
    (*m_request.resultCallback)(&call);
    busy().add(m_request, call.result.outputFrame);

    // The call lists only the awaiting outputs, in their order: if outputs 0 and 2 await buffers,
    // its records 0 and 1 go to them. Storing them in m_request lets the later result echo them.
    auto acquired = call.result.outputFrame.begin();
    for (size_t index = 0; index < m_outputs.size(); ++index) {
        DAKFrameBuffer& output = m_request.request.outputFrame[index];
        if (awaitsBuffer(output)) {
            output = *acquired++;
            m_outputs[index] = MappedFrame(output);
        }
    }
}

}  // namespace qim::adapter
