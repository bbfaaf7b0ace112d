/*
 * Keeps tagged values in a map under location and form, and serves them through the Metadata
 * interface and through MetadataUtils, which takes an untyped pointer. A write is checked first,
 * then its values are copied into a block that the entry shares ownership of. A lookup returns an
 * entry with its own share, so it stays readable after a later write or erasure. One mutex guards
 * the map during each single operation, and an atomic flag that turns writes away is tested before
 * it is taken.
 */
#include "host/HostMetadata.h"

#include <atomic>
#include <cstring>
#include <map>
#include <utility>

#include "common/Mutex.h"

namespace qim {
namespace host {
namespace {

// A count of 0 may come with null data, because update takes it as an erasure. A negative count,
// or a type without a known size, is refused.
bool isWellFormed(const MetadataEntry& values) {
    return MetadataUtils::getSizeOfType(values.type) != 0 &&
           (values.count == 0 || (values.count > 0 && values.data != nullptr));
}

// Type and count are compared first, so memcmp sees two blocks of one length. The comparison is by
// bytes: 0.0 and -0.0 differ.
bool holdSameValues(const MetadataEntry& a, const MetadataEntry& b) {
    return a.type == b.type && a.count == b.count && std::memcmp(a.data, b.data, bytesOf(a).size()) == 0;
}

// The block is exactly as long as the values, so that a sanitizer sees a read behind them.
MetadataEntry ownedCopyOf(const MetadataEntry& values) {
    const std::span<const uint8_t> bytes = bytesOf(values);
    auto block = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    // The last member keeps the block alive for as long as a copy of the entry exists, and with it
    // the raw pointer.
    return {values.type, values.count, block->data(), block};
}

bool updatePrimary(Metadata& metadata, uint32_t location, MetadataType type, const void* data, size_t count) {
    // A count above 2147483647 is refused here, since the cast would turn it into another number.
    return std::in_range<int32_t>(count) &&
           metadata.update(location, {type, static_cast<int32_t>(count), data}, EntryForm::PRIMARY, 0);
}

// A block of values never changes: a write replaces it, and lookups and merges share it.
class HostMetadata final : public Metadata, private MetadataEntryView {
public:
    bool update(uint32_t location, const int32_t* values, size_t count, int /*flag*/) override {
        return updatePrimary(*this, location, TYPE_INT32, values, count);
    }

    bool update(uint32_t location, const uint32_t* values, size_t count, int /*flag*/) override {
        // The bits are stored unchanged under the signed type, so 4294967295 reads back as -1
        // through int32_t.
        return updatePrimary(*this, location, TYPE_INT32, values, count);
    }

    bool update(uint32_t location, const MetadataEntry& values, EntryForm form, int /*flag*/) override {
        if (m_readOnly || !isWellFormed(values)) {
            return false;
        }
        const MutexLock lock(m_lock);
        // This erases only the given form, and succeeds even when there was no such entry.
        if (values.count == 0) {
            m_entries.erase({location, form});
        } else if (MetadataEntry& entry = m_entries[{location, form}]; !holdSameValues(entry, values)) {
            // The copy is complete before the old block is let go, so `values` may borrow from the
            // very entry it replaces. Equal values never get here and leave the block, and
            // pointers to it, in place.
            entry = ownedCopyOf(values);
        }
        return true;
    }

    // Erases both forms, and says whether there was either.
    bool eraseEntry(uint32_t location, int /*flag*/) override {
        if (m_readOnly) {
            return false;
        }
        const MutexLock lock(m_lock);
        // The sum makes both erasures run; a logical or would stop after the first that found
        // something.
        return m_entries.erase({location, EntryForm::PRIMARY}) +
                   m_entries.erase({location, EntryForm::SECONDARY}) >
               0;
    }

    MetadataEntry find(uint32_t location, int /*flag*/) const override { return primary(location); }
    MetadataEntry findByTagId(VendorTagUtils::tagId tag) const override { return primary(locationOf(tag)); }

    // Never holds both objects' locks, so two objects may be merged into each other at the same time.
    void merge(const MetadataPtr& source) override {
        // A null source and an object of another class both give null here, and the merge does
        // nothing.
        const auto* other = dynamic_cast<const HostMetadata*>(source.get());
        if (other == nullptr || m_readOnly) {
            return;
        }
        // The snapshot is finished before this object's lock is taken, so merging an object into
        // itself does not lock twice. It copies entries but shares their blocks.
        const std::vector<Entries::value_type> incoming = other->snapshot();
        const MutexLock lock(m_lock);
        for (const auto& [key, values] : incoming) {
            if (MetadataEntry& entry = m_entries[key]; !holdSameValues(entry, values)) {
                entry = values;
            }
        }
    }

    const MetadataEntryView& getEntryView() const override { return *this; }

    void makeReadOnly() { m_readOnly = true; }

private:
    using Key = std::pair<uint32_t, EntryForm>;
    using Entries = std::map<Key, MetadataEntry>;

    MetadataEntry primary(uint32_t location) const override { return lookUp({location, EntryForm::PRIMARY}); }
    MetadataEntry secondary(uint32_t location) const override {
        return lookUp({location, EntryForm::SECONDARY});
    }

    MetadataEntry lookUp(Key key) const {
        const MutexLock lock(m_lock);
        const auto found = m_entries.find(key);
        return found != m_entries.end() ? found->second : MetadataEntry{};
    }

    std::vector<Entries::value_type> snapshot() const {
        const MutexLock lock(m_lock);
        return {m_entries.begin(), m_entries.end()};
    }

    mutable Mutex m_lock;
    Entries m_entries GUARDED_BY(m_lock);
    std::atomic<bool> m_readOnly = false;
};

}  // namespace

MetadataPtr makeMetadata() {
    return std::make_shared<HostMetadata>();
}

void makeReadOnly(const MetadataPtr& metadata) {
    // The cast checks nothing, so a null pointer or another class must not come this far.
    static_cast<HostMetadata&>(*metadata).makeReadOnly();
}

}  // namespace host

// An entry that exists keeps its type; a new one gets the type that its tag is declared with.
bool MetadataUtils::updateMetaData(void* metadata, uint32_t location, const void* data, size_t count,
                                   int flag) {
    if (metadata == nullptr) {
        return false;
    }
    // The pointer must have been a Metadata pointer before it became void, as nothing can be
    // checked here.
    Metadata& target = *static_cast<Metadata*>(metadata);
    const MetadataEntry existing = target.find(location, flag);
    // The count is in values of this type: 2 of TYPE_INT64 read 16 bytes from `data`. Erasing a
    // tag therefore also lets its next write fall back to the declared type.
    const MetadataType type = existing.count > 0 ? existing.type : host::declaredTypeAt(location);
    return host::updatePrimary(target, location, type, data, count);
}

bool MetadataUtils::getMetadata(void* metadata, uint32_t location, void** data, size_t* count, int flag) {
    if (metadata == nullptr || data == nullptr || count == nullptr) {
        return false;
    }
    // This entry's share ends on return. In a HostMetadata the pointer handed out then lasts until
    // the tag is replaced or erased, unless another copy holds the block. Blocks may be shared
    // between objects, so callers must not write through it.
    const MetadataEntry entry = static_cast<const Metadata*>(metadata)->find(location, flag);
    *data = const_cast<void*>(entry.data);
    *count = static_cast<size_t>(entry.count);
    return entry.count > 0;
}

// A host has no standard buffer. The pointer is opaque, and only tells one object from another.
camera_metadata* MetadataUtils::getAOSPMetaData(void* metadata) {
    return static_cast<camera_metadata*>(metadata);
}

size_t MetadataUtils::getSizeOfType(int32_t type) {
    switch (type) {
        case TYPE_BYTE:
            return sizeof(uint8_t);
        case TYPE_INT32:
        case TYPE_FLOAT:
            return sizeof(int32_t);
        case TYPE_INT64:
        case TYPE_DOUBLE:
        case TYPE_RATIONAL:
            return sizeof(int64_t);
        default:
            // isWellFormed relies on 0 to refuse an unknown type.
            return 0;
    }
}

}  // namespace qim
