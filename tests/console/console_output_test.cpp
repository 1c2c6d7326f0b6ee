// Console records: format walk, pairing, carriage control and the pending line end, in bytes.
#include <gtest/gtest.h>

#include "console/console_output.h"
#include "console/format_walk.h"

namespace kelbar {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  ErrorCondition write(std::span<const FormatItem> format, std::span<const OutputItem> items = {}) {
    return walkFormat(console, format, items);
  }
  StringSink sink;
  // Constructed from sink, so it has to be declared after it: members are built in declaration
  // order.
  ConsoleOutput console{sink};
};

// The banner makes three records, the last one empty because the format ends in a slash. A
// record's first character is its carriage control and is not shown, so nine blanks before Year:
// come out as eight. Each line end is written when the next record starts, which is why two stand
// before Year:, one for the empty record and one for the new one.
TEST_F(ConsoleTest, FirstRecordHasNoPrefixLaterOnesStartWithLineEnd) {
  const FormatItem banner[] = {literal(" KELBAR - A"), literal("B"), slash(), literal(" notice"), slash()};
  EXPECT_EQ(write(banner), ErrorCondition::none);
  EXPECT_EQ(sink.text, "KELBAR - AB\r\nnotice\r\n");
  const FormatItem year[] = {literal("         Year:"), integerField(7)};
  const OutputItem items[] = {OutputItem::of(1989)};
  EXPECT_EQ(write(year, items), ErrorCondition::none);
  EXPECT_EQ(sink.text, "KELBAR - AB\r\nnotice\r\n\r\n        Year:   1989");
  EXPECT_TRUE(console.pendingLineEnd());
  EXPECT_EQ(console.writePendingLineEnd(), ErrorCondition::none);
  EXPECT_EQ(console.writePendingLineEnd(), ErrorCondition::none);  // stays pending
  EXPECT_TRUE(sink.text.ends_with("1989\r\n\r\n"));
}

TEST_F(ConsoleTest, NothingPendingAtStart) {
  EXPECT_FALSE(console.pendingLineEnd());
  EXPECT_EQ(console.writePendingLineEnd(), ErrorCondition::none);
  EXPECT_EQ(sink.text, "");
}

// The slash closes an empty record with no line end pending, which writes no bytes; the \r\n shown
// comes from starting the second record.
TEST_F(ConsoleTest, LeadingSlashGivesEmptyFirstRecord) {
  const FormatItem format[] = {slash(), literal(" File is not type ")};
  write(format);
  EXPECT_EQ(sink.text, "\r\nFile is not type ");
}

TEST_F(ConsoleTest, CarriageControlPrefixes) {
  struct Row {
    char control;
    std::string withoutPending, withPending;
  };
  const Row rows[] = {
      {' ', "", "\r\n"}, {'x', "", "\r\n"}, {'0', "\r\n", "\r\n\r\n"}, {'1', "\r\n\f\b \r", "\r\n\f\b \r"},
      {'+', "\r", "\r"},
  };
  for (const Row& row : rows) {
    StringSink s;
    ConsoleOutput c{s};
    const std::string text = std::string(1, row.control) + "text";
    const FormatItem format[] = {literal(text)};
    walkFormat(c, format, {});
    EXPECT_EQ(s.text, row.withoutPending + "text") << "control '" << row.control << "'";
    // Only the sink is emptied; c keeps the first record's line end pending for the second pass.
    // Blank and the unlisted x write it before the text, 0 writes one more, and + and 1 write the
    // same bytes as without it.
    s.text.clear();
    walkFormat(c, format, {});
    EXPECT_EQ(s.text, row.withPending + "text") << "control '" << row.control << "' pending";
  }
}

TEST_F(ConsoleTest, RecordsOfAnyLengthShowAsOneLine) {
  for (std::size_t length : {0u, 1u, 132u, 133u, 300u}) {
    StringSink s;
    ConsoleOutput c{s};
    std::string text(length, 'a');
    if (length > 0) text[0] = ' ';  // the carriage-control blank
    const FormatItem first[] = {literal(" first")};
    walkFormat(c, first, {});
    // Bypasses the format walk to place a record of exactly this length. Length 0 has no control
    // character, yet still starts a new line; length 300 shows 299 characters without a break.
    c.beginRecord();
    c.place(text);
    EXPECT_EQ(c.endRecord(), ErrorCondition::none);
    const std::string shown = length == 0 ? "" : std::string(length - 1, 'a');
    EXPECT_EQ(s.text, "first\r\n" + shown) << length;
  }
}

TEST_F(ConsoleTest, DataDescriptorsAndWordRuns) {
  // One run of words feeds several descriptors. characterField(4, 2) takes two words, each read
  // low byte first, so 0x54534554 gives TEST and 0x20202020 four blanks; integerField(5) takes the
  // third, 1987.
  const std::int32_t words[] = {0x54534554, 0x20202020, 1987};
  const FormatItem format[] = {literal(" N:"), characterField(4, 2), slash(), literal(" Y:"),
                               integerField(5), literal(" L:"), realField(7, 2), literal(" T:"),
                               characterField(3)};
  const OutputItem items[] = {OutputItem::of(words), OutputItem::of(-0.5f), OutputItem::of(std::string_view("AB"))};
  EXPECT_EQ(write(format, items), ErrorCondition::none);
  EXPECT_EQ(sink.text, "N:TEST    \r\nY: 1987 L:   -.50 T: AB");
}

// Literals ahead of the unsupplied descriptor are still written, those after it are not. The
// record is ended all the same, so the second write starts on a new line.
TEST_F(ConsoleTest, WalkStopsAtFirstDescriptorWithoutItem) {
  const FormatItem format[] = {literal(" Error in paramter type"), integerField(1), literal(" never"), slash()};
  const OutputItem none[] = {OutputItem::of(std::span<const std::int32_t>{})};
  write(format, {});
  EXPECT_EQ(sink.text, "Error in paramter type");
  write(format, none);  // an empty run of words supplies no item
  EXPECT_EQ(sink.text, "Error in paramter type\r\nError in paramter type");
}

// One integer field and three items walk the format three times, giving three records.
TEST_F(ConsoleTest, LeftoverItemsReuseFormatOnNewRecord) {
  const FormatItem format[] = {literal(" v="), integerField(2)};
  const OutputItem items[] = {OutputItem::of(1), OutputItem::of(2), OutputItem::of(3)};
  write(format, items);
  EXPECT_EQ(sink.text, "v= 1\r\nv= 2\r\nv= 3");
}

TEST_F(ConsoleTest, PairingErrors) {
  struct Row {
    FormatItem descriptor;
    OutputItem item;
    ErrorCondition expected;
  };
  // The error is named after the item's type, not the descriptor's. Character descriptors take
  // integer and real items too.
  const Row rows[] = {
      {realField(7, 2), OutputItem::of(1), ErrorCondition::integerItemMismatch},
      {integerField(3), OutputItem::of(1.0f), ErrorCondition::realItemMismatch},
      {integerField(3), OutputItem::of(std::string_view("ab")), ErrorCondition::characterItemMismatch},
      {realField(7, 2), OutputItem::of(std::string_view("ab")), ErrorCondition::characterItemMismatch},
      {characterField(4), OutputItem::of(1), ErrorCondition::none},
      {characterField(4), OutputItem::of(1.0f), ErrorCondition::none},
  };
  for (const Row& row : rows) {
    StringSink s;
    ConsoleOutput c{s};
    const FormatItem format[] = {literal(" x"), row.descriptor};
    const OutputItem items[] = {row.item};
    EXPECT_EQ(walkFormat(c, format, items), row.expected);
  }
  // A format without data descriptors cannot take an item at all.
  const FormatItem plain[] = {literal(" text")};
  const OutputItem items[] = {OutputItem::of(1.5f)};
  // Reusing such a format for the leftover item would never consume it, so the walk has to end
  // with an error.
  EXPECT_EQ(write(plain, items), ErrorCondition::realItemMismatch);
}

class FailingSink final : public ByteSink {
 public:
  ErrorCondition put(std::string_view) override { return ErrorCondition::deviceFull; }
};

// The sink's condition passes through ConsoleOutput and comes back unchanged from walkFormat.
TEST(ConsoleFailure, FailedWriteIsReturned) {
  FailingSink sink;
  ConsoleOutput console{sink};
  const FormatItem format[] = {literal(" a"), slash(), literal(" b")};
  EXPECT_EQ(walkFormat(console, format, {}), ErrorCondition::deviceFull);
}

}  // namespace
}  // namespace kelbar
