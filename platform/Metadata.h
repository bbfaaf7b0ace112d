// The framework's metadata objects. All operations may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Export.h"

// The standard camera metadata buffer, which only the adapter looks into.
struct camera_metadata;

namespace qim {

namespace VendorTagUtils {
enum tagId : uint32_t;
}

enum MetadataType : int32_t { TYPE_BYTE, TYPE_INT32, TYPE_FLOAT, TYPE_INT64, TYPE_DOUBLE, TYPE_RATIONAL };

// The values of one entry as they were when it was looked up. An absent entry has the count 0.
struct MetadataEntry {
    MetadataType type = TYPE_BYTE;
    int32_t count = 0;
    const void* data = nullptr;
    std::shared_ptr<const void> owner{};  // Keeps `data` valid and unchanged, whatever is written later.
};

// An entry can be held in two forms. Every operation that names none means the primary one.
enum class EntryForm { PRIMARY, SECONDARY };

class QIM_EXPORT MetadataEntryView {
public:
    virtual MetadataEntry primary(uint32_t location) const = 0;
    virtual MetadataEntry secondary(uint32_t location) const = 0;

protected:
    ~MetadataEntryView() = default;
};

// An entry's location is a standard tag's number, or what VendorTagMgr answers for a vendor tag.
class QIM_EXPORT Metadata {
public:
    virtual ~Metadata() = default;

    // After a successful update the entry holds exactly the given values.
    virtual bool update(uint32_t location, const int32_t* values, size_t count, int flag) = 0;
    virtual bool update(uint32_t location, const uint32_t* values, size_t count, int flag) = 0;
    virtual bool update(uint32_t location, const MetadataEntry& values, EntryForm form, int flag) = 0;

    virtual bool eraseEntry(uint32_t location, int flag) = 0;
    virtual MetadataEntry find(uint32_t location, int flag) const = 0;
    virtual MetadataEntry findByTagId(VendorTagUtils::tagId tag) const = 0;

    // Afterwards this object also holds every entry of `source`, which must be another object.
    virtual void merge(const std::shared_ptr<Metadata>& source) = 0;

    // The view lives as long as this object.
    virtual const MetadataEntryView& getEntryView() const = 0;
};

using MetadataPtr = std::shared_ptr<Metadata>;

// For those who hold a `Metadata*` as an untyped pointer. Counts are in elements of the tag's type.
namespace MetadataUtils {

QIM_EXPORT bool updateMetaData(void* metadata, uint32_t location, const void* data, size_t count,
                               int flag = 0);

// `*data` stays valid until the entry is next written.
QIM_EXPORT bool getMetadata(void* metadata, uint32_t location, void** data, size_t* count, int flag = 0);

QIM_EXPORT camera_metadata* getAOSPMetaData(void* metadata);

// Bytes per element; 0 for an unknown type.
QIM_EXPORT size_t getSizeOfType(int32_t type);

}  // namespace MetadataUtils
}  // namespace qim
