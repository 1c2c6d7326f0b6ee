// The framing of an UNFORMATTED unit's file, Microsoft's unformatted sequential records (weather
// file layout 3 is its 24 records in it): a lead byte, records cut into blocks of at most 128 bytes,
// each block framed by its length byte before and after, and an end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "units/record_io.h"
#include "units/unit.h"

namespace kelbar {

inline constexpr std::byte unformattedLeadByte{0x4B};
inline constexpr std::byte continuedBlockLength{0x81};  // a full block, more of the record follows
inline constexpr std::byte unformattedEndMarker{0x82};
inline constexpr std::size_t unformattedBlockSize = 128;

// Writes one record of `total` bytes, taken from the items in list order (zeros if they run short);
// the lead byte first when it is pending.
ErrorCondition writeUnformattedRecord(RecordSink& out, std::span<const TransferItem> items, std::size_t total,
                                      bool& leadBytePending);

// Ends the file: the lead byte if no record was written, then the end marker.
ErrorCondition finishUnformattedFile(RecordSink& out, bool& leadBytePending);

// Reads one record into the items, dropping what does not fit. Returns none, endOfFile (end marker
// or end of the data), notUnformattedLayout (bad lead byte, unknown or mismatched length byte),
// recordTooShort, or the source's failure. recordBytes receives the length of the record's content
// as far as its blocks were read, the dropped bytes included.
ErrorCondition readUnformattedRecord(RecordSource& in, std::span<const TransferItem> items, bool& leadBytePending,
                                     std::uint64_t* recordBytes = nullptr);

}  // namespace kelbar
