// The entry point, and the table of clients behind it.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "common/Mutex.h"
#include "host/NeverDestroyed.h"
#include "host/plugins/adapter/AdapterControl.h"
#include "host/plugins/adapter/Busy.h"
#include "host/plugins/adapter/Client.h"
#include "host/plugins/adapter/Job.h"

namespace qim::adapter {
namespace {

using ClientPtr = std::shared_ptr<Client>;
using ClientMap = std::map<void*, ClientPtr>;

class ClientTable {
public:
    // A context is a serial number, not an address, so a stale one never comes to name a newer client.
    void* create() {
        const MutexLock lock(m_lock);
        void* context = reinterpret_cast<void*>(++m_lastContext);  // NOLINT(performance-no-int-to-ptr)
        m_clients[context] = std::make_shared<Client>();
        return context;
    }

    void forget(void* context) {
        const MutexLock lock(m_lock);
        m_clients.erase(context);
    }

    ClientPtr clientOf(const QIMRequestInterface& request) {
        const MutexLock lock(m_lock);
        const auto found = m_clients.find(request.request.clientContext);
        return found != m_clients.end() ? found->second : nullptr;
    }

    ClientMap clients() {
        const MutexLock lock(m_lock);
        return m_clients;
    }

private:
    Mutex m_lock;
    ClientMap m_clients GUARDED_BY(m_lock);
    uintptr_t m_lastContext GUARDED_BY(m_lock) = 0;
};

ClientTable& clientTable() {
    return host::neverDestroyed<ClientTable>();
}

auto& scriptHook() {
    return host::neverDestroyed<host::Hook<std::function<void(const QIMRequestInterface&, Fate*)>>>();
}

bool accept(const QIMRequestInterface& request, QIMResultInterface* result, Fate fate);

// Says whether the request is accepted.
bool submit(const QIMRequestInterface& request, QIMResultInterface* result) {
    // Taken before the script sees it, for a script may answer it from another thread at once.
    const bool isTaken = isProcessing(request) && request.resultCallback != nullptr;
    if (isTaken) {
        busy().take(request);
    }
    Fate fate = Fate::PROCESS;
    scriptHook().call(request, &fate);
    if (!accept(request, result, fate)) {
        if (isTaken) {
            busy().letGo(request);
        }
        return false;
    }
    return true;
}

// Says whether the request is accepted.
bool accept(const QIMRequestInterface& request, QIMResultInterface* result, Fate fate) {
    const DAK_COMMAND_TYPE command = request.request.commandType;
    const ClientPtr client = clientTable().clientOf(request);
    if (client && command == DAK_CMD_DESTROY) {
        clientTable().forget(request.request.clientContext);
        client->stop();
        busy().letGoOfClient(request.request.clientContext);
    }
    if (fate == Fate::REFUSE || (!client && request.request.clientContext != nullptr)) {
        return false;
    }
    if (isProcessing(request)) {
        if (!client || request.resultCallback == nullptr) {
            return false;
        }
        client->accept(request, fate);
    } else if (command == DAK_CMD_CREATE && result != nullptr && fate != Fate::FAIL) {
        result->result.clientContext = clientTable().create();
    } else if ((command == DAK_CMD_FLUSH || command == DAK_CMD_ABORT) && client) {
        // The work is finished rather than dropped, because some requests survive a flush. Either way no
        // pixel is written once the framework has its buffers back.
        client->drain();
        busy().letGoOfClient(request.request.clientContext);
    }
    return true;
}

}  // namespace

host::HookScope follow(Script script) {
    return scriptHook().install([script = std::move(script)](const QIMRequestInterface& request, Fate* fate) {
        *fate = script(request);
    });
}

bool release(const QIMRequestInterface& request, Fate fate) {
    const ClientPtr client = clientTable().clientOf(request);
    return client && client->release(request, fate);
}

void drain() {
    for (const auto& [context, client] : clientTable().clients()) {
        client->drain();
    }
}

Work::Work(const QIMRequestInterface& request) : m_job(std::make_unique<Job>(request)) {}

Work::~Work() = default;

bool Work::process() {
    const ClientPtr client = clientTable().clientOf(m_job->request());
    return client && m_job->request().resultCallback != nullptr && client->process(*m_job);
}

bool send(const QIMRequestInterface& request, QIMResultInterface& result) {
    const ClientPtr client = clientTable().clientOf(request);
    return client && request.resultCallback != nullptr && client->send(request, result);
}

void watchImagesInUse(bool isWatching) {
    busy().watch(isWatching);
}

bool isWorkingOn(int32_t fd) {
    return busy().isWorkingOn(fd);
}

size_t clientCount() {
    return clientTable().clients().size();
}

}  // namespace qim::adapter

extern "C" QIM_EXPORT int DAKAdapterSubmit(QIMRequestInterface& request, QIMResultInterface* result) {
    return qim::adapter::submit(request, result) ? DAK_STATUS_OK : DAK_STATUS_FAILED;
}
