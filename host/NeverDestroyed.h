#pragma once

namespace qim::host {

// The process's one T. It is built on first use and never destroyed, so that load-time initialisers and
// threads that outlast main may both use it. It lies in static storage, where a leak checker finds it.
template <typename T>
T& neverDestroyed() {
    static union Storage {
        Storage() : value() {}
        ~Storage() {}
        T value;
    } storage;
    return storage.value;
}

}  // namespace qim::host
