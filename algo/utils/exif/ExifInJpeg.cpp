// Putting an EXIF segment into a JPEG, and finding one there.
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "algo/utils/ByteReader.h"
#include "algo/utils/JpegSegments.h"
#include "algo/utils/exifHelper.h"
#include "algo/utils/exif_info.h"
#include "common/Log.h"

namespace qim {
namespace {

using namespace jpeg;
using Bytes = std::span<const uint8_t>;

constexpr int kFailed = -1;

// What is to stand in place of the data's first `oldSize` bytes.
struct NewHead {
    std::vector<uint8_t> bytes;
    size_t oldSize = 0;

    // Cuts come in the order of the data; what lies between them is kept.
    void replace(Bytes data, size_t begin, size_t end, Bytes with) {
        for (const Bytes piece : {data.subspan(oldSize, begin - oldSize), with}) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        oldSize = end;
    }
};

// Where the new segments go, and which of the old ones they take the place of.
struct Edit {
    size_t offset;                    // Of the segment that the new ones replace, or stand in front of.
    std::optional<size_t> takenExif;  // An Exif segment further on whose entries they carry.
    Bytes newSegments;
    bool dropsOldProfile;
};

// Removing a segment brings the bytes on either side of it together. Where readers scan a stray 0xFF in front
// of it, the byte behind it would make a marker of that 0xFF, and what follows would be read otherwise.
class Joins {
public:
    // The walk has stepped from `walked` to a segment at `begin`; the bytes between are strays, and stay.
    bool keep(Bytes data, size_t walked, size_t begin) {
        if (begin > walked) {
            if (!isSafe(data[walked])) {
                return false;
            }
            m_endsInFill = data[begin - 1] == kMarkerPrefix;
        }
        return true;
    }
    void keepSegment() { m_endsInFill = false; }

    // What comes behind the last segment walked over.
    bool end(Bytes data, size_t walked) const { return walked == data.size() || isSafe(data[walked]); }

private:
    bool isSafe(uint8_t next) const {
        return !m_endsInFill || !(hasLength(next) || isOneOf(next, {SOS, EOI}));
    }

    bool m_endsInFill = false;  // What the new file holds so far ends in a 0xFF that readers scan.
};

// The size to replace is taken from the data, since for a segment at offset 0 the editor does not report it.
std::optional<NewHead> planHead(Bytes data, const Edit& edit) {
    const ByteReader file(data);
    NewHead head;
    Joins joins;
    bool isPlaced = false;
    size_t walked = 0;
    size_t movableEnd = data.size();
    for (auto segment = nextSegment(file, 0); segment;
         walked = segment->end(), segment = nextSegment(file, walked)) {
        if (!joins.keep(data, walked, segment->begin)) {
            QIM_LOGE("exif not written: a removed segment would make a marker of the bytes at %zu", walked);
            return std::nullopt;
        }
        bool isKept = true;
        if (segment->begin == edit.offset) {
            // Any other APP1 segment, such as XMP, stays behind the new one.
            const bool isReplaced = segment->code == APP0 || segment->isExif();
            head.replace(data, segment->begin, isReplaced ? segment->end() : segment->begin,
                         edit.newSegments);
            isPlaced = true;
        } else if (segment->begin == edit.takenExif || (edit.dropsOldProfile && segment->isIccChunk())) {
            head.replace(data, segment->begin, segment->end(), {});
            isKept = false;
        } else if (segment->isExif()) {
            // Readers would take whichever comes first.
            QIM_LOGE("exif not written: the file would keep the Exif segment at offset %zu", segment->begin);
            return std::nullopt;
        } else if (segment->isMultiPictureIndex()) {
            movableEnd = std::min(movableEnd, segment->begin);
        }
        if (isKept) {
            joins.keepSegment();
        }
    }
    if (!joins.end(data, walked)) {
        QIM_LOGE("exif not written: a removed segment would make a marker of the bytes at %zu", walked);
        return std::nullopt;
    }
    if (!isPlaced) {
        QIM_LOGE("exif not written: no whole segment begins at offset %zu", edit.offset);
        return std::nullopt;
    }
    // The index holds the distance from itself to each further picture.
    if (head.oldSize > movableEnd) {
        QIM_LOGE("exif not written: it would invalidate the multi-picture index at offset %zu", movableEnd);
        return std::nullopt;
    }
    return head;
}

// Returns the new length. The data behind the head moves at most once, and only when the head's size changes.
std::optional<int> placeSegments(std::span<uint8_t> buffer, size_t length, const Edit& edit) {
    const std::optional<NewHead> head = length == 0
                                            ? NewHead{{edit.newSegments.begin(), edit.newSegments.end()}}
                                            : planHead(buffer.first(length), edit);
    if (!head) {
        return std::nullopt;
    }
    const size_t restSize = length - head->oldSize;
    const size_t newLength = head->bytes.size() + restSize;
    if (newLength > buffer.size()) {
        QIM_LOGE("exif not written: %zu bytes do not fit a buffer of %zu", newLength, buffer.size());
        return std::nullopt;
    }
    if (head->bytes.size() != head->oldSize) {
        std::memmove(buffer.subspan(head->bytes.size()).data(), buffer.subspan(head->oldSize).data(),
                     restSize);
    }
    std::copy(head->bytes.begin(), head->bytes.end(), buffer.begin());
    return static_cast<int>(newLength);
}

// Empty when the entries are too large for one segment.
std::vector<uint8_t> serialise(ExifHelper& editor, const std::vector<ExifInfo>& entries, int isSupportP3) {
    for (const ExifInfo& entry : entries) {
        if (entry.value.size() < tiff::valueSize(entry.type, entry.count) ||
            editor.writeExif(entry.ifd, entry.tag, entry.type, entry.count, entry.value.data()) != 0) {
            QIM_LOGE("exif entry 0x%04x left out: directory %d, type %d, count %u, %zu bytes", entry.tag,
                     entry.ifd, entry.type, entry.count, entry.value.size());
        }
    }
    std::vector<uint8_t> segments = editor.write();
    QIM_LOGI("Gainmap exif writeJpegExif isSupportP3:%d", isSupportP3);
    if (isSupportP3 != 0 && !segments.empty()) {
        segments.insert(segments.end(), EXIF_ICC_INFO.begin(), EXIF_ICC_INFO.end());
    }
    return segments;
}

// The Exif segment whose entries the new one is to carry when the editor has stopped at an APP0 segment in
// front of it.
std::optional<Segment> exifBehindApp0(Bytes data, size_t editorOffset) {
    const ByteReader file(data);
    if (markerAt(file, editorOffset) != APP0) {
        return std::nullopt;
    }
    for (auto segment = nextSegment(file, 0); segment; segment = nextSegment(file, segment->end())) {
        if (segment->begin > editorOffset && segment->isExif()) {
            return segment;
        }
    }
    return std::nullopt;
}

// Where to expect the APP1 segment: at the first such marker, else at 0, since data too short to be scanned
// may still begin with one. Nothing when an APP0 marker comes first.
std::optional<size_t> findApp1(const ByteReader& file) {
    for (size_t position = 0; file.holds(position, kMinScanLength); ++position) {
        switch (markerAt(file, position)) {
            case APP0:
                return std::nullopt;
            case APP1:
                return position;
            case EOI:
                return 0;
        }
    }
    return 0;
}

}  // namespace

int writeJpegExif(uint8_t* buffer, int length, int bufferSize, const std::vector<ExifInfo>& entries,
                  int isSupportP3) {
    QIM_LOGI("Gainmap exif write exif E, jpeg %p size %d buff %d", buffer, length, bufferSize);
    if (buffer == nullptr || length > bufferSize) {
        QIM_LOGE("exif not written: buffer %p of %d bytes cannot hold its %d", buffer, bufferSize, length);
        return kFailed;
    }
    ExifHelper editor;
    const int initSize = editor.readFrom(buffer, length);
    const int exifOffset = editor.getExifDataOffset();
    if (initSize < 1 || exifOffset < 0) {
        QIM_LOGI("Gainmap exif write exif failed, initSize %d exifOffset %d", initSize, exifOffset);
        return kFailed;
    }
    // The new segment takes the APP0 segment's place, as a fresh one does, and the Exif segment behind it
    // goes, so that the file holds one segment with the old entries and the new, where readers look for it
    // first.
    const std::span data(buffer, static_cast<size_t>(length));
    const std::optional<Segment> takenExif = exifBehindApp0(data, exifOffset);
    if (takenExif) {
        QIM_LOGI("Gainmap exif takes the entries of the Exif segment at %zu behind the APP0 segment at %d",
                 takenExif->begin, exifOffset);
        editor.init(data.subspan(takenExif->begin));
    }

    const std::vector<uint8_t> segments = serialise(editor, entries, isSupportP3);
    if (segments.empty()) {
        QIM_LOGE("exif not written: the entries do not fit one segment");
        return kFailed;
    }
    const int afterSize = asInt(segments.size());
    QIM_LOGI(
        "Gainmap exif write exif initSize %d exifOffset %d afterSize %d currentByteAlign %d tiffByteAlign %c",
        initSize, exifOffset, afterSize, editor.currentByteAlign(), editor.getByteAlignInfo());

    const Edit edit{static_cast<size_t>(exifOffset),
                    takenExif ? std::optional(takenExif->begin) : std::nullopt, segments, isSupportP3 != 0};
    const std::optional<int> newLength =
        placeSegments({buffer, static_cast<size_t>(bufferSize)}, static_cast<size_t>(length), edit);
    if (!newLength) {
        return kFailed;
    }
    QIM_LOGI("Gainmap exif write exif X, initSize %d exifOffset %d afterSize %d", initSize, exifOffset,
             afterSize);
    return length == 0 ? 0 : *newLength;
}

bool ReadExifJpegR(const uint8_t* jpeg, uint32_t length, uint32_t& exifSize, uint32_t& exifOffset,
                   uint32_t& iccSize, uint32_t& iccOffset) {
    QIM_LOGI("Gainmap exif 0-0 jpeg %p size %d", jpeg, asInt(length));
    if (length == 0) {
        QIM_LOGI("Gainmap exif 1 isJFIF %d offset %d", 0, 0);
    }
    const ByteReader file({jpeg, jpeg != nullptr ? length : 0});
    const std::optional<size_t> start = findApp1(file);
    if (!start) {
        return false;
    }
    QIM_LOGI("Gainmap exif 0-1 offset %d size %d", asInt(*start), asInt(length));
    const std::optional<Segment> exif = segmentAt(file, *start);
    if (!exif || exif->code != APP1 || exif->end() + kMarkerSize >= length) {
        return false;
    }
    QIM_LOGI("Gainmap exif 0-2 offset %d size %d", asInt(*start), asInt(length));
    exifOffset = static_cast<uint32_t>(exif->payloadBegin());
    exifSize = static_cast<uint32_t>(exif->payload.size());

    if (const std::optional<Segment> icc = segmentAt(file, exif->end()); icc && icc->code == APP2) {
        iccOffset = static_cast<uint32_t>(icc->payloadBegin());
        iccSize = static_cast<uint32_t>(icc->payload.size());
    }
    return true;
}

}  // namespace qim
