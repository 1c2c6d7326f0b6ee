// CLOSE, REWIND, READ and WRITE on the unit table.
#include "units/unit_table.h"

#include <string>

#include "frame/run_time_error.h"
#include "frame/system_errors.h"
#include "units/unformatted_framing.h"
#include "units/unit_stream.h"

namespace kelbar {
namespace {

// Carries out the statements on the table: each finds the slot of its unit number, works on the
// Unit there and passes a failure to raiseRunTimeError. writingState tells what the buffer holds:
// write sets it and drops the bytes read ahead, while read, rewind and disconnect first go through
// finish, which clears it and writes out what is waiting. Bytes move through a UnitStream made for
// the one call, since the buffer's state stays in the Unit between statements.
ErrorCondition readBinary(RecordSource& in, std::span<const TransferItem> items) {
  for (const TransferItem& item : items)
    if (const auto failure = in.take(static_cast<std::byte*>(item.start), item.length); failure != ErrorCondition::none)
      return failure;
  return ErrorCondition::none;
}

// The items follow one another in the file with nothing between them, so their bounds are not kept
// there.
ErrorCondition writeBinary(RecordSink& out, std::span<const TransferItem> items) {
  for (const TransferItem& item : items)
    if (const auto failure = out.put(static_cast<const std::byte*>(item.start), item.length); failure != ErrorCondition::none)
      return failure;
  return ErrorCondition::none;
}

// A unit whose write failed writes nothing more: its close then neither fails a second time on the
// same full device nor adds an end marker after the bytes that are missing.
void stopWriting(Unit& unit) {
  unit.writingState = false;
  // position stays 0 during writing, so a fill of 0 makes a later read refill instead of taking
  // unsent bytes as read ahead.
  unit.fill = 0;
}

}  // namespace

UnitTable::~UnitTable() { abandonAll(); }

void UnitTable::abandonAll() {
  for (auto& slot : slots_) {
    if (slot && slot->ownsFd) fs_.close(slot->fd);
    slot.reset();
  }
}

std::optional<FileState> UnitTable::fileState(std::int16_t number) {
  const Unit* unit = find(number);
  if (unit == nullptr || !unit->ownsFd) return std::nullopt;
  return fs_.fileState(unit->fd);
}

bool UnitTable::recentlyChanged(std::int16_t number) {
  const std::optional<FileState> state = fileState(number);
  // A state that cannot be told counts as not recently changed.
  return state && fs_.recentlyChanged(*state);
}

bool UnitTable::isStream(std::int16_t number) {
  const Unit* unit = find(number);
  return unit != nullptr && unit->ownsFd && fs_.isStream(unit->fd);
}

const Unit* UnitTable::find(std::int16_t number) const {
  const std::size_t slot = slotOf(number);
  return slot == 0 ? nullptr : &*slots_[slot];
}

std::size_t UnitTable::slotOf(std::int16_t number) const {
  // Starts at 1, which leaves 0 free to mean not connected.
  for (std::size_t i = 1; i < slots_.size(); ++i)
    if (slots_[i] && slots_[i]->number == number) return i;
  return 0;
}

std::optional<Unit>* UnitTable::slotFor(std::int16_t number) {
  const std::size_t slot = slotOf(number);
  return slot == 0 ? nullptr : &slots_[slot];
}

ErrorCondition UnitTable::finish(Unit& unit) {
  if (!unit.writingState) return ErrorCondition::none;
  unit.writingState = false;  // set first: a finish that fails is never tried again
  UnitStream stream(fs_, unit);
  ErrorCondition failure = ErrorCondition::none;
  // The file's ending goes into the same buffer, behind the last record, and so before the flush.
  // If it fails, the flush is left out.
  if (unit.form == UnitForm::UNFORMATTED) failure = finishUnformattedFile(stream, unit.leadBytePending);
  if (failure == ErrorCondition::none) failure = stream.flush();
  // Needed when the flush was left out: bytes still in the buffer would otherwise pass for
  // read-ahead.
  unit.fill = 0;
  return failure;
}

ErrorCondition UnitTable::disconnect(std::optional<Unit>& slot) {
  // Noted before finish clears it. An error at close counts only for a unit still being written,
  // not for one that was reading or whose write has already failed.
  const bool written = slot->writingState;
  ErrorCondition failure = finish(*slot);
  if (slot->ownsFd) {
    // A file system may report a failed write-back only at close.
    const SystemResult closed = fs_.close(slot->fd);
    if (!closed.ok() && written && failure == ErrorCondition::none) failure = writeFailureCondition(closed.error);
  }
  slot.reset();
  return failure;
}

int UnitTable::close(std::int16_t number, bool wantsIostat) {
  std::optional<Unit>* slot = slotFor(number);
  // Closing a unit that is not connected is a success.
  if (slot == nullptr) return 0;
  // Copied, because disconnect destroys the Unit and the report still needs its name.
  const std::string name = (*slot)->name;
  const ErrorCondition failure = disconnect(*slot);
  if (failure == ErrorCondition::none) return 0;
  return raiseRunTimeError(failure, {StatementKind::close, number, name, wantsIostat});
}

void UnitTable::closeAll() {
  for (std::size_t i = 1; i < slots_.size(); ++i) {
    if (!slots_[i]) continue;
    const std::int16_t number = slots_[i]->number;
    const std::string name = slots_[i]->name;
    // The slot is already empty when the failure is raised, so a closeAll entered again meets only
    // the units still connected.
    const ErrorCondition failure = disconnect(slots_[i]);
    if (failure != ErrorCondition::none) raiseRunTimeError(failure, {StatementKind::close, number, name, false});
  }
}

int UnitTable::rewind(std::int16_t number, bool wantsIostat) {
  std::optional<Unit>* slot = slotFor(number);
  if (slot == nullptr) return 0;
  Unit& unit = **slot;
  // Without this, transferUnit would go on refusing every READ and WRITE after an end of file.
  unit.atEndState = false;
  // Comes before the file is moved, or the waiting bytes would be written at its start.
  ErrorCondition failure = finish(unit);
  unit.fill = unit.position = 0;  // read-ahead is dropped
  // Raised again for UNFORMATTED because the next record is the file's first once more.
  unit.leadBytePending = unit.form == UnitForm::UNFORMATTED;
  const SystemResult moved = fs_.rewind(unit.fd);
  // A device stream (a terminal, a line) has no start to go back to. A file that cannot be
  // positioned, such as a pipe named as input, has lost its read-ahead: that is an error.
  if (!moved.ok() && !(unit.device && moved.error == systemError(SystemErrorKind::notPositionable)) && failure == ErrorCondition::none)
    failure = readFailureCondition(moved.error);
  if (failure == ErrorCondition::none) return 0;
  return raiseRunTimeError(failure, {StatementKind::rewind, number, unit.name, wantsIostat});
}

UnitTable::FollowingBytes UnitTable::bytesFollowing(std::int16_t number) {
  FollowingBytes result;
  std::optional<Unit>* slot = slotFor(number);
  if (slot == nullptr) return result;
  UnitStream stream(fs_, **slot);
  for (;;) {
    const std::span<const std::byte> ahead = stream.ahead();
    // first holds four bytes. With 3 bytes ahead and then 10 more, the first pass fills indexes 0
    // to 2, the second fills index 3 and stops, and count ends at 13.
    for (std::size_t i = 0; i < ahead.size() && result.count + i < result.first.size(); ++i)
      result.first[result.count + i] = ahead[i];
    result.count += ahead.size();
    // At the end of the file refill leaves position and fill as they are, so bytes not skipped
    // would still count as ahead.
    stream.skip(ahead.size());
    if (const auto stop = stream.refill(); stop != ErrorCondition::none) {
      if (stop != ErrorCondition::endOfFile) result.failure = stop;
      return result;
    }
  }
}

Unit* UnitTable::transferUnit(std::int16_t number, ErrorCondition& refusal) {
  std::optional<Unit>* slot = slotFor(number);
  // Past the end, the refusal is set but the unit is still returned, so that the report can name
  // its file. Callers must therefore test refusal, not the pointer.
  refusal = slot == nullptr        ? ErrorCondition::unitNotConnected
            : (*slot)->atEndState ? ErrorCondition::afterEndOfFile
                                  : ErrorCondition::none;
  return slot == nullptr ? nullptr : &**slot;
}

int UnitTable::read(std::int16_t number, std::span<const TransferItem> items, bool wantsIostat) {
  ErrorCondition refusal;
  Unit* const connected = transferUnit(number, refusal);
  const StatementContext context{StatementKind::read, number, connected ? std::string_view(connected->name) : "",
                                 wantsIostat};
  if (refusal != ErrorCondition::none) return raiseRunTimeError(refusal, context);
  Unit& unit = *connected;
  // Does nothing for a unit already reading, whose read-ahead must survive from one READ to the
  // next. After writing, it leaves the buffer empty, and its failure is reported as this READ's.
  if (const auto failure = finish(unit); failure != ErrorCondition::none) return raiseRunTimeError(failure, context);
  UnitStream stream(fs_, unit);
  const ErrorCondition failure = unit.form == UnitForm::BINARY ? readBinary(stream, items)
                                                               : readUnformattedRecord(stream, items, unit.leadBytePending,
                                                                                       &unit.lastRecordBytes);
  if (failure == ErrorCondition::none) return 0;
  // Later transfers are refused until a rewind; other failures leave the unit open to another
  // READ.
  if (failure == ErrorCondition::endOfFile) unit.atEndState = true;
  return raiseRunTimeError(failure, context);
}

int UnitTable::write(std::int16_t number, std::span<const TransferItem> items, std::size_t total, bool wantsIostat) {
  ErrorCondition refusal;
  Unit* const connected = transferUnit(number, refusal);
  const StatementContext context{StatementKind::write, number, connected ? std::string_view(connected->name) : "",
                                 wantsIostat};
  if (refusal != ErrorCondition::none) return raiseRunTimeError(refusal, context);
  Unit& unit = *connected;
  // Only the change from reading clears the buffer. Later WRITEs must keep fill, which counts
  // earlier bytes still waiting to go out.
  if (!unit.writingState) {
    unit.fill = unit.position = 0;
    unit.writingState = true;
  }
  UnitStream stream(fs_, unit);
  const ErrorCondition failure = unit.form == UnitForm::BINARY
                                     ? writeBinary(stream, items)
                                     : writeUnformattedRecord(stream, items, total, unit.leadBytePending);
  // Success may mean only that the bytes are in the buffer; a full device can show first at a
  // later write, flush or close.
  if (failure == ErrorCondition::none) return 0;
  stopWriting(unit);
  return raiseRunTimeError(failure, context);
}

int UnitTable::flush(std::int16_t number, bool wantsIostat) {
  std::optional<Unit>* slot = slotFor(number);
  // While reading, fill counts bytes that came from the file, and flushing would write them back
  // into it.
  if (slot == nullptr || !(*slot)->writingState) return 0;
  Unit& unit = **slot;
  // Calls the stream's flush and not finish, so the unit stays in the writing state and the next
  // WRITE carries on.
  const ErrorCondition failure = UnitStream(fs_, unit).flush();
  if (failure == ErrorCondition::none) return 0;
  stopWriting(unit);
  return raiseRunTimeError(failure, {StatementKind::write, number, unit.name, wantsIostat});
}

}  // namespace kelbar
