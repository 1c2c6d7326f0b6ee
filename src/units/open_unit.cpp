// OPEN: connecting a unit number to a named file, every step in its order.
#include <string>

#include "frame/arguments.h"
#include "frame/ascii_text.h"
#include "frame/platform.h"
#include "frame/run_time_error.h"
#include "frame/system_errors.h"
#include "units/file_names.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

struct Opened {
  int fd = -1;
  Access access = Access::readWrite;
  int error = 0;
};

// Read-write first, then read-only, then write-only; the last failure's cause decides. A NEW
// file found to exist (writable or not) ends the attempts there: should the name be freed before
// the next one, that attempt would create a file with less access, read-only and never written.
Opened openWithAttempts(FileSystem& fs, const std::string& path, bool createNew) {
  Opened result;
  for (const Access access : {Access::readWrite, Access::readOnly, Access::writeOnly}) {
    const SystemResult r = fs.open(path, access, createNew);
    if (r.ok()) return {static_cast<int>(r.value), access, 0};
    result.error = r.error;
    if (createNew && r.existed) break;
  }
  return result;
}

}  // namespace

std::optional<std::string> UnitTable::replaceBlankName(std::int16_t number, bool& typed) {
  std::string name;
  bool argumentTaken = false;
  if (const auto entry = argumentEntry(fileNameCursor_)) {
    name = trimBlanks(*entry);
    ++fileNameCursor_;
    argumentTaken = true;
  }
  bool firstPrompt = true;
  while (name.empty()) {
    if (firstPrompt && !argumentTaken) prompt_.endPendingLine();
    firstPrompt = false;
    prompt_.show(promptText(number));
    const auto line = prompt_.readLine();
    if (!line) return std::nullopt;
    name = trimBlanks(*line);
    typed = true;
  }
  return name;
}

bool UnitTable::connectedElsewhere(std::int16_t number, const std::string& name) {
  for (std::size_t i = 1; i < slots_.size(); ++i) {
    const auto& other = slots_[i];
    if (!other || other->number == number || other->mayShareFile) continue;
    // The last components are compared first; only when they agree are full paths formed.
    if (!equalIgnoringCase(lastComponent(other->name), lastComponent(name))) continue;
    const std::string a = fs_.fullPathName(other->name);
    const std::string b = fs_.fullPathName(name);
    if (a.empty() || b.empty() ? equalIgnoringCase(other->name, name) : equalIgnoringCase(a, b)) return true;
  }
  return false;
}

ErrorCondition UnitTable::settleName(std::int16_t number, std::string& name, std::string_view& reason) {
  if (name.empty()) {
    bool typed = false;
    auto replaced = replaceBlankName(number, typed);
    if (!replaced) return ErrorCondition::endOfFile;
    name = std::move(*replaced);
    // The prompt stops reading a line past the longest name the system opens: refused as the system
    // refuses such a name, shown as far as it was read up to that length.
    if (typed && name.size() > platform::longestFileName) {
      name.resize(platform::longestFileName);
      const int tooLong = systemError(SystemErrorKind::nameTooLong);
      reason = openFailureReason(tooLong);
      return openFailureCondition(tooLong);
    }
  }
  // Only a typed name can hold a NUL byte; the system would take it as the end of the name and
  // open another file.
  if (name.find('\0') != std::string::npos) return ErrorCondition::invalidOpenRequest;
  if (equalIgnoringCase(name, "USER")) name = "CON";
  return ErrorCondition::none;
}

ErrorCondition UnitTable::connect(Unit unit, const std::optional<Device>& device, bool createNew,
                                  std::string_view& reason) {
  // The slot and the buffer are had before the file is touched, so that a failure here never
  // leaves a newly created file behind.
  std::size_t slot = 1;
  while (slot < slots_.size() && slots_[slot]) ++slot;
  if (slot == slots_.size()) return ErrorCondition::noFreeUnit;
  unit.transferBuffer.reset(new (std::nothrow) std::byte[transferBufferSize]);
  if (!unit.transferBuffer) return ErrorCondition::outOfMemory;

  if (device && device->stream != DeviceStream::path) {
    unit.fd = device->stream == DeviceStream::standardOutput ? 1 : 2;
    unit.ownsFd = false;
  } else {
    const Opened opened = openWithAttempts(fs_, device ? std::string(device->path) : unit.name, createNew);
    if (opened.fd < 0) {
      reason = openFailureReason(opened.error);
      return openFailureCondition(opened.error);
    }
    unit.fd = opened.fd;
    unit.access = opened.access;
  }
  slots_[slot] = std::move(unit);
  return ErrorCondition::none;
}

int UnitTable::open(std::int16_t number, std::string_view nameField, UnitForm form, UnitStatus status,
                    bool wantsIostat) {
  std::string name{trimBlanks(nameField)};
  std::string_view reason;
  const auto fail = [&](ErrorCondition condition) {
    return raiseRunTimeError(condition, {StatementKind::open, number, name, wantsIostat}, reason);
  };
  if (number == -32768) return fail(ErrorCondition::invalidUnitNumber);
  if (const ErrorCondition refused = settleName(number, name, reason); refused != ErrorCondition::none)
    return fail(refused);

  const std::optional<Device> device = deviceNamed(name);
  if (device) {
    status = UnitStatus::OLD;
    if (form == UnitForm::UNFORMATTED) return fail(ErrorCondition::deviceNotUnformatted);
  }
  const bool mayShareFile = device && (device->stream == DeviceStream::standardOutput || device->name == "NUL");

  if (!mayShareFile && connectedElsewhere(number, name)) return fail(ErrorCondition::fileConnectedElsewhere);

  if (std::optional<Unit>* connected = slotFor(number)) {
    if (equalIgnoringCase((*connected)->name, name))
      return (*connected)->form == form ? 0 : fail(ErrorCondition::formMismatch);
    if (const auto failure = disconnect(*connected); failure != ErrorCondition::none) return fail(failure);
  }

  Unit unit;
  unit.number = number;
  unit.name = name;
  unit.form = form;
  unit.mayShareFile = mayShareFile;
  unit.device = device.has_value();
  unit.writingState = status == UnitStatus::NEW;
  unit.leadBytePending = form == UnitForm::UNFORMATTED;
  if (const ErrorCondition failure = connect(std::move(unit), device, status == UnitStatus::NEW, reason);
      failure != ErrorCondition::none)
    return fail(failure);
  return 0;
}

}  // namespace kelbar
