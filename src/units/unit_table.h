// The connected file units and the statements on them: OPEN, CLOSE, REWIND, READ, WRITE.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "frame/error_condition.h"
#include "units/file_name_prompt.h"
#include "units/file_names.h"
#include "units/file_system.h"
#include "units/unit.h"

namespace kelbar {

// Every statement takes wantsIostat last: with it, a failure comes back as the IOSTAT value;
// without it, a failure ends the run with a report. Success is 0, end of file -1.
class UnitTable {
 public:
  static constexpr std::size_t fileUnitSlots = 20;

  UnitTable(FileSystem& fileSystem, FileNamePrompt& prompt) : fs_(fileSystem), prompt_(prompt) {}
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;
  ~UnitTable();

  int open(std::int16_t number, std::string_view nameField, UnitForm form, UnitStatus status,
           bool wantsIostat = false);
  int close(std::int16_t number, bool wantsIostat = false);
  int rewind(std::int16_t number, bool wantsIostat = false);
  int read(std::int16_t number, std::span<const TransferItem> items, bool wantsIostat = false);
  int write(std::int16_t number, std::span<const TransferItem> items, std::size_t total, bool wantsIostat = false);
  // Writes out the bytes buffered for a unit in the writingState, as the WRITE that could not hold
  // them; what finishing adds (the layout-3 end marker) still waits for the close.
  int flush(std::int16_t number, bool wantsIostat = false);
  // Finishes and disconnects every unit in slot order; a failure is reported (during the exit the
  // report returns) and the other units are still closed.
  void closeAll();
  // The bytes of the unit's file after its position, also past an end of file met by a READ: how
  // many, and the first four of them. They are taken, so only a unit that is closed next is asked.
  struct FollowingBytes {
    std::uint64_t count = 0;
    std::array<std::byte, 4> first{};  // the first min(count, 4)
    ErrorCondition failure = ErrorCondition::none;  // a read that failed while counting
  };
  FollowingBytes bytesFollowing(std::int16_t number);
  // Disconnects everything without writing a byte more, closing the files.
  void abandonAll();

  // The state of the unit's file (nothing for a unit not connected, a standard stream or a file
  // system that cannot tell), and whether it is a stream that cannot go back to its start.
  std::optional<FileState> fileState(std::int16_t number);
  // Whether the unit's file was modified or changed too recently to show that it is done with.
  bool recentlyChanged(std::int16_t number);
  bool isStream(std::int16_t number);

  const Unit* find(std::int16_t number) const;
  std::size_t slotOf(std::int16_t number) const;  // 0 when not connected

 private:
  std::optional<Unit>* slotFor(std::int16_t number);
  // The unit a READ or WRITE names, and why it cannot transfer (not connected, past its end).
  Unit* transferUnit(std::int16_t number, ErrorCondition& refusal);
  // The replacement of a blank name; typed tells a name answered at the prompt.
  std::optional<std::string> replaceBlankName(std::int16_t number, bool& typed);
  bool connectedElsewhere(std::int16_t number, const std::string& name);
  // OPEN's name made final: a blank one replaced (end of file when no name comes), USER taken as
  // CON; a typed name too long or holding a NUL refused, reason getting the system's words if any.
  ErrorCondition settleName(std::int16_t number, std::string& name, std::string_view& reason);
  // A free slot for unit, with its buffer, then its file or device opened, in that order.
  ErrorCondition connect(Unit unit, const std::optional<Device>& device, bool createNew, std::string_view& reason);
  ErrorCondition finish(Unit& unit);
  ErrorCondition disconnect(std::optional<Unit>& slot);

  FileSystem& fs_;
  FileNamePrompt& prompt_;
  std::array<std::optional<Unit>, fileUnitSlots + 1> slots_;  // slot 0 stands for the console
  std::int32_t fileNameCursor_ = 1;
};

}  // namespace kelbar
