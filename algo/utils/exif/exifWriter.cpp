// ExifHelper: serialising. Behind the TIFF header come the five directories in the order of their indices,
// then the thumbnail, whether a JPEG or strips, then the values that do not fit into their entries, without
// padding.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "algo/utils/exifHelper.h"
#include "common/Log.h"

using namespace qim;
using namespace qim::tiff;

namespace {

struct Layout {
    std::array<size_t, DIRECTORY_COUNT> directories{};
    size_t valueArea = 0;
};

// A directory gets room for its pointers on top of its entries, even if it holds them already.
Layout layOut(const std::vector<ImageFileDirectory>& ifds) {
    Layout layout;
    size_t offset = kHeaderSize;
    for (int32_t ifd = 0; ifd < DIRECTORY_COUNT; ++ifd) {
        const size_t pointers = std::count_if(kDirectoryPointers.begin(), kDirectoryPointers.end(),
                                              [ifd](const auto& pointer) { return pointer.parent == ifd; });
        layout.directories[ifd] = offset;
        offset = entryOffset(offset, ifds[ifd].entries.size() + pointers) + kNextOffsetSize;
    }
    layout.valueArea = offset;
    return layout;
}

// Which directories of the written segment name which: by the pointers where writing places them, by IFD0's
// next offset, and by each pointer kept outside its parent.
class DirectoryLinks {
public:
    DirectoryLinks() {
        m_names[IFD0][IFD1] = true;
        for (const DirectoryPointer& pointer : kDirectoryPointers) {
            m_names[pointer.parent][pointer.child] = true;
        }
    }

    void add(Directory from, Directory to) { m_names[from][to] = true; }

    // Whether a reader that starts at `from` comes to `to`, `from` itself included.
    bool reaches(Directory from, Directory to) const {
        std::array<bool, DIRECTORY_COUNT> seen{};
        std::vector<Directory> next{from};
        while (!next.empty()) {
            const Directory at = next.back();
            next.pop_back();
            if (at == to) {
                return true;
            }
            if (std::exchange(seen[at], true)) {
                continue;
            }
            for (int32_t child = 0; child < DIRECTORY_COUNT; ++child) {
                if (m_names[at][child]) {
                    next.push_back(static_cast<Directory>(child));
                }
            }
        }
        return false;
    }

private:
    std::array<std::array<bool, DIRECTORY_COUNT>, DIRECTORY_COUNT> m_names{};
};

// A pointer outside its parent that names a directory from which its own is reached, itself included, would
// have readers go round in a circle, whether alone or with other such pointers. The directories that SubIFDs
// name are not written, so that its offsets would name unrelated bytes.
void dropPlacesThatWritingCannotGive(std::vector<ImageFileDirectory>& ifds) {
    for (int32_t ifd = 0; ifd < DIRECTORY_COUNT; ++ifd) {
        if (std::erase_if(ifds[ifd].entries, [](const IFDEntry& entry) { return entry.tag == SUB_IFDS; }) >
            0) {
            QIM_LOGW("exif tag 0x%04x of directory %d dropped: the directories that it names are not written",
                     SUB_IFDS, ifd);
        }
    }
    DirectoryLinks links;
    for (int32_t index = 0; index < DIRECTORY_COUNT; ++index) {
        const auto ifd = static_cast<Directory>(index);
        for (const DirectoryPointer& pointer : kDirectoryPointers) {
            if (ifd == pointer.parent || ifds[ifd].findEntry(pointer.tag) == nullptr) {
                continue;
            }
            if (!links.reaches(pointer.child, ifd)) {
                links.add(ifd, pointer.child);
            } else if (std::erase_if(ifds[ifd].entries,
                                     [&](const IFDEntry& entry) { return entry.tag == pointer.tag; }) > 0) {
                QIM_LOGW("exif tag 0x%04x of directory %d dropped: it would lead back to its own directory",
                         pointer.tag, ifd);
            }
        }
    }
}

uint64_t sizeOfLargeValues(std::span<const ImageFileDirectory> ifds) {
    uint64_t total = 0;
    for (const ImageFileDirectory& directory : ifds) {
        for (const IFDEntry& entry : directory.entries) {
            const uint64_t size = valueSize(entry.type, entry.count);
            total += size > kValueFieldSize ? size : 0;
        }
    }
    return total;
}

// Fills zeroed bytes that were measured to hold all that is put into them.
class SegmentWriter {
public:
    SegmentWriter(std::span<uint8_t> bytes, bool bigEndian, size_t end)
        : m_bytes(bytes), m_bigEndian(bigEndian), m_end(end) {}

    void append(std::span<const uint8_t> bytes) {
        put(m_end, bytes);
        m_end += bytes.size();
    }

    void putDirectory(size_t offset, const std::vector<IFDEntry>& entries, size_t nextOffset) {
        putNumber<uint16_t>(offset, entries.size());
        for (size_t index = 0; index < entries.size(); ++index) {
            putEntry(entryOffset(offset, index), entries[index]);
        }
        putNumber<uint32_t>(entryOffset(offset, entries.size()), nextOffset);
    }

private:
    void putEntry(size_t offset, const IFDEntry& entry) {
        putNumber<uint16_t>(offset, entry.tag);
        putNumber<uint16_t>(offset + kTypeInEntry, entry.type);
        putNumber<uint32_t>(offset + kCountInEntry, entry.count);

        const size_t size = valueSize(entry.type, entry.count);
        size_t valueOffset = offset + kValueFieldInEntry;
        if (size > kValueFieldSize) {
            putNumber<uint32_t>(valueOffset, m_end);
            valueOffset = std::exchange(m_end, m_end + size);
        }
        put(valueOffset, std::span(entry.value).first(std::min(size, entry.value.size())));
        if (m_bigEndian) {
            ByteAlignUtils::swapValue(m_bytes.subspan(valueOffset, size), entry.type);
        }
    }

    template <typename T>
    void putNumber(size_t offset, size_t number) {
        put(offset, toBytes(static_cast<T>(number), byteOrder(m_bigEndian)));
    }

    void put(size_t offset, std::span<const uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), m_bytes.subspan(offset, bytes.size()).begin());
    }

    std::span<uint8_t> m_bytes;
    bool m_bigEndian;
    size_t m_end;  // Where the next thing is appended.
};

}  // namespace

std::vector<uint8_t> ExifHelper::write() {
    growDirectories(DIRECTORY_COUNT);
    dropPlacesThatWritingCannotGive(ifds);
    locateThumbnail(0);  // Its entries must be there before the directories are measured.
    const Layout layout = layOut(ifds);
    for (const DirectoryPointer& pointer : kDirectoryPointers) {
        writeNumber(pointer.parent, pointer.tag, layout.directories[pointer.child]);
        placeStrays(pointer.parent, pointer.tag, layout.directories[pointer.child]);
    }
    const size_t thumbnailOffset = thumbnail.empty() ? 0 : layout.valueArea;
    locateThumbnail(thumbnailOffset);
    // Outside IFD1, the thumbnail is one piece, whether a JPEG or strips.
    for (const auto& [tag, number] : {std::pair{THUMBNAIL_OFFSET, thumbnailOffset},
                                      {THUMBNAIL_LENGTH, thumbnail.size()},
                                      {STRIP_OFFSETS, thumbnailOffset},
                                      {STRIP_BYTE_COUNTS, thumbnail.size()}}) {
        placeStrays(IFD1, tag, number);
    }
    QIM_LOGI("Gainmap exif thumbnailOffset %d thumbnailSize %d", asInt(thumbnailOffset),
             asInt(thumbnail.size()));

    const uint64_t size = kHeaderInSegment + layout.valueArea + thumbnail.size() +
                          sizeOfLargeValues(std::span(ifds).first(DIRECTORY_COUNT));
    if (size > jpeg::kMaxSegmentSize) {
        QIM_LOGE("exif segment not written: %llu bytes do not fit its length field", asLlu(size));
        return {};
    }
    std::vector<uint8_t> segment(size);
    SegmentWriter head(segment, bigEndian, 0);
    head.append(marker);
    head.append(toBytes(static_cast<uint16_t>(size - jpeg::kMarkerSize)));
    head.append(exifHeader);
    head.append(bigEndian ? kBigEndianHeader : kLittleEndianHeader);

    SegmentWriter tiff(std::span<uint8_t>(segment).subspan(kHeaderInSegment), bigEndian, layout.valueArea);
    tiff.append(thumbnail);
    for (int32_t ifd = 0; ifd < DIRECTORY_COUNT; ++ifd) {
        tiff.putDirectory(layout.directories[ifd], ifds[ifd].entries,
                          ifd == IFD0 ? layout.directories[IFD1] : 0);
    }
    return segment;
}

// An entry that names a place, in another directory than the one where writing gives it that place, names
// the same place: with its old offset, it would name unrelated bytes of the new segment.
void ExifHelper::placeStrays(int home, uint16_t tag, size_t number) {
    for (int32_t ifd = 0; ifd < DIRECTORY_COUNT; ++ifd) {
        if (ifd != home && ifds[ifd].findEntry(tag) != nullptr) {
            writeNumber(ifd, tag, number);
        }
    }
}

void ExifHelper::writeNumber(int ifd, uint16_t tag, size_t number) {
    const auto value = static_cast<uint32_t>(number);
    writeExif(ifd, tag, LONG, 1, &value);
}
