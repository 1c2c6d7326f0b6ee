// One constant table holds every error number with its message text.
#include "frame/error_condition.h"

#include <array>

namespace kelbar {
namespace {

using enum ErrorCondition;

// A new condition needs its row here and the array size raised: a row too many does not compile,
// while a row too few leaves a last entry with condition none and an empty text. Rows stay in
// ascending number order, which the header promises to readers of the span; the compiler does not
// check it.
constexpr std::array<ErrorConditionEntry, 24> table{{
    {deviceNotUnformatted, "a device cannot hold unformatted records"},
    {characterItemMismatch, "a character item needs an A edit descriptor"},
    {realItemMismatch, "a real item needs an F or A edit descriptor"},
    {integerItemMismatch, "an integer item needs an I or A edit descriptor"},
    {formMismatch, "the unit is already connected to this file with another form"},
    {invalidUnitNumber, "the unit number is out of range"},
    {unitNotConnected, "the unit is not connected to a file"},
    {afterEndOfFile, "the unit has already met the end of its file"},
    {openFailed, "the file system could not open the file"},
    {invalidOpenRequest, "the file system rejected the open request as invalid"},
    {fileConnectedElsewhere, "the file is already connected to another unit"},
    {accessDenied, "access to the file is denied"},
    {fileExists, "the file already exists"},
    {fileNotFound, "the file or its directory does not exist"},
    {tooManyOpenFiles, "too many files are open"},
    {noFreeUnit, "all units are in use"},
    {notUnformattedLayout, "the file is not in the Microsoft unformatted layout"},
    {writeRefused, "the system refused the write"},
    {deviceFull, "not every byte could be written: the device is full or the output is closed"},
    {readFailed, "the system could not read or position the file"},
    {endOfFile, "end of file"},
    {recordTooShort, "the record is shorter than the items read from it"},
    {fileChanged, "the file was changed by another program while it was read"},
    {outOfMemory, "not enough memory for the unit"},
}};

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run.
std::span<const ErrorConditionEntry> errorConditionTable() { return table; }

// Compares row by row, so the lookup does not depend on the order: fileNotFound is met at the 14th
// row. The text returned is a string literal and needs no owner.
std::string_view errorMessage(ErrorCondition condition) {
  for (const auto& entry : table)
    if (entry.condition == condition) return entry.message;
  // Reached by none, which has no row, and by a value the table lacks: the text is then empty.
  return {};
}

}  // namespace kelbar
