// Reads, edits and writes the EXIF segment (APP1) of a JPEG file.
//
//     ExifHelper exif;
//     const int32_t oldSize = exif.readFrom(jpeg, length);
//     exif.writeExif(qim::tiff::IFD0, tag, qim::tiff::SHORT, 1, &value);
//     const std::vector<uint8_t> segment = exif.write();  // Belongs at exif.getExifDataOffset().
//
// The bytes may come from anywhere: what cannot be read is logged and left out, and time and memory stay
// within a small multiple of their size. An object has no lock; it belongs to one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/utils/JpegMarkers.h"
#include "algo/utils/exif/ImageFileDirectory.h"
#include "algo/utils/exif/TiffFormat.h"
#include "platform/Export.h"

struct ExifTag {
    int32_t ifd = 0;  // A qim::tiff::Directory.
    uint16_t tag = 0;
};

class QIM_EXPORT ExifHelper {
public:
    // What readFrom answers when it starts a fresh segment at offset 0. It is not the size of anything read.
    static constexpr int32_t kFreshSegmentSize = 2040;

    // Finds the segment that a new one is to replace, and returns its size with the marker:
    //  - an EXIF segment is read into the model;
    //  - an APP0 segment that comes first gives a fresh model, even if EXIF follows;
    //  - no bytes at all, or bytes that begin with APP1, give a fresh model and kFreshSegmentSize.
    // Nothing of a file read before stays, not even its thumbnail. Otherwise -1, and the model stays as it
    // was. `data` is not written here, but the entries point into it for updateExifOnOriginalJpeg.
    int32_t readFrom(uint8_t* data, int32_t length);

    // Starts a little-endian segment. Unlike readFrom, this keeps the directories and the thumbnail held.
    void init();
    // Reads a segment as readFrom does, without placing it: nothing of a segment read before stays. One
    // without the Exif signature is refused, and the model stays as it was. `app1` begins at the segment's
    // marker and may go on behind the segment's end.
    void init(std::span<uint8_t> app1);
    void readThumbnail(std::span<const uint8_t> app1);
    bool needSwapBytes(std::span<const uint8_t> app1);
    // The same for a segment that is given by its marker's address alone: it must hold as many bytes as its
    // length field says, and nothing behind it is read.
    void init(uint8_t* app1);
    void readThumbnail(uint8_t* app1);
    // A member, though it needs no object: callers are compiled to pass one.
    bool needSwapBytes(uint8_t* app1);
    // `tiff` reaches from the TIFF header to the segment's end, and is in the order that `bigEndian` says.
    void initIFDs(std::span<uint8_t> tiff, uint32_t firstOffset);
    // The same for a TIFF header that is given by its address inside an EXIF segment, 10 bytes behind the
    // marker: the segment's length field bounds what is read. Nothing happens without both addresses.
    void initIFDs(uint8_t* tiff, uint8_t* ifd0);

    // Other libraries link against the members without const; the const forms beside them do the work.
    bool readExif(ExifTag exifTag, IFDEntry& entry);
    bool readExif(ExifTag exifTag, IFDEntry& entry) const;
    // Adds an entry or replaces the one with that tag; `data` is in host order. Returns 0, or -1 for an
    // unknown directory or a value that IFDEntry::updateValue refuses.
    int writeExif(int ifd, uint16_t tag, uint16_t type, uint32_t count, const void* data);
    // Overwrites a value inside the JPEG that was read, which must still be there, with one that is no
    // larger. The type and count in the JPEG and the value in the model stay as they were. A value that the
    // segment places over its header, the table of any directory that it names, read or not, or another
    // entry's place is refused, as one that was added is: the edit would change where things lie. So is the
    // value of an entry that names a place, and one over the thumbnail that IFD1 names.
    bool updateExifOnOriginalJpeg(ExifTag exifTag, uint16_t type, uint32_t count, const void* data);

    // The whole segment from its marker on, or nothing if its length field cannot say its size. Values move,
    // so offsets that a maker note keeps to places in the old segment no longer hold.
    std::vector<uint8_t> write();

    // Walks the markers to the end of the image. Returns 0 or -1.
    int readHeaderInfo(const uint8_t* data, int32_t length);
    // Walks the markers to the first scan and removes stray bytes between the segments. What follows moves
    // up, and as many stale bytes remain at the buffer's end. Returns 0 or -1.
    int readAndRepairJPGA(uint8_t* data, int32_t length);

    int currentByteAlign();   // 0
    char getByteAlignInfo();  // 'I' or 'M'
    char getByteAlignInfo() const;
    int32_t getExifDataOffset();
    int32_t getICCDataOffset();
    int32_t getICCDataOffset() const;

    std::array<uint8_t, 2> marker = kMarker;
    std::array<uint8_t, 6> exifHeader = kExifHeader;
    std::array<uint8_t, 8> tiffHeader = qim::tiff::kLittleEndianHeader;
    uint16_t app1Length = 0;  // The length field of the segment read.
    bool bigEndian = false;
    uint32_t ifd0Offset = qim::tiff::kHeaderSize;
    std::vector<ImageFileDirectory> ifds;  // By qim::tiff::Directory.
    int32_t exifDataOffset = -1;
    int32_t iccDataOffset = -1;  // The last APP2 marker that a walk has met.
    // A JPEG, or the strips of an uncompressed thumbnail one after the other, or empty. IFD1 says where
    // strips begin in the segment read and how long they are; a written segment keeps them in the same order
    // with the same lengths, and gets their new places.
    std::vector<uint8_t> thumbnail;

private:
    static constexpr std::array<uint8_t, 2> kMarker{qim::jpeg::kMarkerPrefix, qim::jpeg::APP1};
    static constexpr std::array<uint8_t, 6> kExifHeader{'E', 'x', 'i', 'f', 0, 0};

    int32_t startFresh(int32_t length);
    // Empties the directories and drops the thumbnail; the header and the offsets stay.
    void clearModel();
    void resetHeader(bool isBigEndian);
    void growDirectories(size_t count);
    bool hasDirectory(int32_t ifd) const { return static_cast<uint32_t>(ifd) < ifds.size(); }
    bool readJpegThumbnail(const qim::ByteReader& tiff);
    void readStrips(const qim::ByteReader& tiff);
    std::optional<std::vector<uint32_t>> stripLengths() const;
    void writeNumber(int ifd, uint16_t tag, size_t number);
    void placeStrays(int home, uint16_t tag, size_t number);
    void locateThumbnail(size_t offset);
    bool locateStrips(size_t offset);
};
