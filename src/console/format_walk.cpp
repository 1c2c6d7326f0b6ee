// Format walking and the pairing of items with data edit descriptors.
#include "console/format_walk.h"

#include <algorithm>

#include "console/field_editing.h"
#include "frame/bits.h"

namespace kelbar {
namespace {

// A scalar item as the walk sees it, after runs of words have been spread out.
struct Scalar {
  OutputItem::Kind kind;
  std::int32_t integer = 0;
  float real = 0.0f;
  std::string_view characters{};
};

// Between calls, index_ is either at the end or on an element that still has a value to give, so
// atEnd needs only one comparison. The constructor and take keep this so by skipping empty runs.
class ItemCursor {
 public:
  explicit ItemCursor(std::span<const OutputItem> items) : items_(items) { skipEmptyRuns(); }

  bool atEnd() const { return index_ == items_.size(); }

  // Must not be called at the end: items_ is indexed unchecked.
  Scalar take() {
    const OutputItem& item = items_[index_];
    Scalar scalar{item.kind, item.integer, item.real, item.characters};
    if (item.kind == OutputItem::Kind::integerWords) {
      // A run stays current until its last word is taken. With six words, the first five calls
      // return below with word_ at 1 to 5, and the sixth moves on to the next element.
      scalar = {OutputItem::Kind::integer, item.words[word_]};
      if (++word_ < item.words.size()) return scalar;
    }
    ++index_;
    word_ = 0;
    skipEmptyRuns();
    return scalar;
  }

  OutputItem::Kind peekKind() const {
    const auto kind = items_[index_].kind;
    return kind == OutputItem::Kind::integerWords ? OutputItem::Kind::integer : kind;
  }

 private:
  // An empty run supplies no item. Left in place, it would make atEnd false and take would read a
  // word that does not exist.
  void skipEmptyRuns() {
    while (index_ < items_.size() && items_[index_].kind == OutputItem::Kind::integerWords &&
           items_[index_].words.empty())
      ++index_;
  }

  std::span<const OutputItem> items_;
  std::size_t index_ = 0;
  std::size_t word_ = 0;
};

ErrorCondition pairingError(OutputItem::Kind kind) {
  switch (kind) {
    case OutputItem::Kind::real: return ErrorCondition::realItemMismatch;
    case OutputItem::Kind::characters: return ErrorCondition::characterItemMismatch;
    default: return ErrorCondition::integerItemMismatch;
  }
}

// The field text for one item under one data edit descriptor, or the pairing error.
ErrorCondition editField(const FormatItem& descriptor, const Scalar& item, std::string& text) {
  using Kind = FormatItem::Kind;
  switch (item.kind) {
    case OutputItem::Kind::integer:
      if (descriptor.kind == Kind::integer) text = editInteger(item.integer, descriptor.width);
      else if (descriptor.kind == Kind::characters) text = editCharacters(integerBytes(item.integer), descriptor.width);
      else return pairingError(item.kind);
      return ErrorCondition::none;
    case OutputItem::Kind::real:
      if (descriptor.kind == Kind::real) text = editReal(item.real, descriptor.width, descriptor.decimals);
      else if (descriptor.kind == Kind::characters)
        text = editCharacters(integerBytes(bitsAs<std::int32_t>(item.real)), descriptor.width);
      else return pairingError(item.kind);
      return ErrorCondition::none;
    // Only characters arrive here, since take has turned each word of a run into an integer.
    default:
      if (descriptor.kind != Kind::characters) return pairingError(item.kind);
      text = editCharacters(item.characters, descriptor.width);
      return ErrorCondition::none;
  }
}

}  // namespace

ErrorCondition walkFormat(ConsoleOutput& console, std::span<const FormatItem> format,
                          std::span<const OutputItem> items) {
  ItemCursor cursor(items);
  // Without a data descriptor no pass takes an item, so leftover items would repeat the format for
  // ever; the check after the pass uses this to stop.
  const bool hasData = std::any_of(format.begin(), format.end(), [](const FormatItem& f) { return f.isData(); });
  std::string field;
  console.beginRecord();
  for (;;) {
    for (const FormatItem& descriptor : format) {
      if (descriptor.kind == FormatItem::Kind::literal) {
        console.place(descriptor.text);
      } else if (descriptor.kind == FormatItem::Kind::slash) {
        if (auto failure = console.endRecord(); failure != ErrorCondition::none) return failure;
        console.beginRecord();
      } else {
        for (int r = 0; r < descriptor.repeat; ++r) {
          // With the items used up, the first data descriptor reached ends the output. Literals
          // before it are already placed, and those after it are not. For I6, " found", I6 and one
          // item, the record ends after " found".
          if (cursor.atEnd()) return console.endRecord();
          // A mismatch returns at once, without ending the record that was begun.
          if (auto failure = editField(descriptor, cursor.take(), field); failure != ErrorCondition::none)
            return failure;
          console.place(field);
        }
      }
    }
    // Tested only after a full pass, so literals behind the last data descriptor still appear.
    if (cursor.atEnd()) break;
    if (!hasData) return pairingError(cursor.peekKind());
    // Items are left over: the format is used again from its start, on a new record.
    if (auto failure = console.endRecord(); failure != ErrorCondition::none) return failure;
    console.beginRecord();
  }
  return console.endRecord();
}

}  // namespace kelbar
