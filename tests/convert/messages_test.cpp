// The messages' formats: literal lengths as printed, and the records each one produces.
#include "convert/messages.h"

#include <gtest/gtest.h>

#include "console/console_output.h"
#include "console/format_walk.h"

namespace kelbar {
namespace {

std::vector<std::size_t> literalLengths(std::span<const FormatItem> format) {
  std::vector<std::size_t> lengths;
  for (const FormatItem& item : format)
    if (item.kind == FormatItem::Kind::literal) lengths.push_back(item.text.size());
  return lengths;
}

TEST(Messages, LiteralLengths) {
  EXPECT_EQ(literalLengths(bannerMessage)[0], 51u);
  EXPECT_EQ(literalLengths(bannerMessage)[1], 19u);
  EXPECT_EQ(literalLengths(usageMessage), (std::vector<std::size_t>{42, 58, 58, 62, 57, 55, 59, 57, 60}));
  EXPECT_EQ(literalLengths(typeErrorMessage), std::vector<std::size_t>{23});
  EXPECT_EQ(literalLengths(headerErrorMessage), (std::vector<std::size_t>{18, 27, 24}));
  EXPECT_EQ(literalLengths(recordErrorMessage), (std::vector<std::size_t>{16, 29, 11}));
  EXPECT_EQ(literalLengths(headerSummary), (std::vector<std::size_t>{15, 14, 14, 14, 14, 15}));
  EXPECT_EQ(literalLengths(completionMessage), std::vector<std::size_t>{21});
  EXPECT_EQ(noticeLine.front(), ' ');
}

// The records of a message as the console ends them: split at each record's line end.
std::vector<std::string> records(std::span<const FormatItem> format, std::span<const OutputItem> items) {
  StringSink sink;
  ConsoleOutput console{sink};
  const FormatItem start[] = {literal(" ")};  // so that every record of the message has a prefix
  walkFormat(console, start, {});
  EXPECT_EQ(walkFormat(console, format, items), ErrorCondition::none);
  std::vector<std::string> out;
  std::string_view text = sink.text;
  for (std::size_t at; (at = text.find("\r\n")) != std::string_view::npos;) {
    text.remove_prefix(at + 2);
    const auto next = text.find("\r\n");
    std::string record(1, ' ');  // the carriage-control blank that the prefix stood for
    record.append(text.substr(0, next));
    out.push_back(record);
  }
  return out;
}

TEST(Messages, RecordLengths) {
  auto lengths = [](const std::vector<std::string>& recs) {
    std::vector<std::size_t> out;
    for (const auto& r : recs) out.push_back(r.size());
    return out;
  };
  EXPECT_EQ(lengths(records(bannerMessage, {}))[0], 70u);
  EXPECT_EQ(records(usageMessage, {}).size(), 10u);
  const OutputItem type[] = {OutputItem::of(1)};
  EXPECT_EQ(lengths(records(typeErrorMessage, type)), std::vector<std::size_t>{24});
  const OutputItem header[] = {OutputItem::of(layoutNames[0]), OutputItem::of(6208), OutputItem::of(6200)};
  EXPECT_EQ(lengths(records(headerErrorMessage, header)), (std::vector<std::size_t>{1, 27, 63}));
  const OutputItem record[] = {OutputItem::of(24), OutputItem::of(layoutNames[0])};
  EXPECT_EQ(lengths(records(recordErrorMessage, record)), std::vector<std::size_t>{68});
  WeatherRecord first;
  const HeaderSummaryValues v = headerSummaryValues(first);
  const OutputItem summary[] = {OutputItem::of(std::span<const std::int32_t>(v.nameAndYear)), OutputItem::of(v.latitude),
                                OutputItem::of(v.longitude), OutputItem::of(v.timeZone), OutputItem::of(v.fileType)};
  EXPECT_EQ(lengths(records(headerSummary, summary)), (std::vector<std::size_t>{35, 21, 21, 21, 21, 41, 1}));
}

TEST(Messages, HeaderSummaryValuesComeFromWordsOneToNineAndFourteen) {
  WeatherRecord r;
  const auto put = [&](int word, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) r.bytes[static_cast<std::size_t>(4 * (word - 1) + i)] = std::byte((value >> (8 * i)) & 0xFF);
  };
  put(1, 0x44434241);
  put(6, 1989);
  put(7, std::bit_cast<std::uint32_t>(37.77f));
  put(8, std::bit_cast<std::uint32_t>(-122.43f));
  put(9, static_cast<std::uint32_t>(-8));
  put(14, 3);
  const HeaderSummaryValues v = headerSummaryValues(r);
  EXPECT_EQ(v.nameAndYear[0], 0x44434241);
  EXPECT_EQ(v.nameAndYear[5], 1989);
  EXPECT_EQ(v.latitude, 37.77f);
  EXPECT_EQ(v.longitude, -122.43f);
  EXPECT_EQ(v.timeZone, -8);
  EXPECT_EQ(v.fileType, "30-bit, No Solar Data File");
}

}  // namespace
}  // namespace kelbar
