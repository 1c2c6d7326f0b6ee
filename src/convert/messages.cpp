// The header summary's values from the first weather record.
#include "convert/messages.h"

#include "console/field_editing.h"
#include "frame/terminal_text.h"

namespace kelbar {

HeaderSummaryValues headerSummaryValues(const WeatherRecord& first) {
  HeaderSummaryValues values{};
  for (int k = 1; k <= 6; ++k) values.nameAndYear[static_cast<std::size_t>(k - 1)] = first.word(k);
  values.latitude = first.realWord(7);
  values.longitude = first.realWord(8);
  values.timeZone = first.word(9);
  values.fileType = fileTypeName(first.word(14));
  return values;
}

void showWeatherNameOn(int stream, HeaderSummaryValues& values) {
  std::string name;
  // Gives 20 bytes, lowest byte of each word first; the sixth word, the year, is left alone.
  for (std::size_t k = 0; k < 5; ++k) name += integerBytes(values.nameAndYear[k]);
  const std::string shown = shownOn(stream, name);
  for (std::size_t k = 0; k < 5; ++k) {
    std::uint32_t word = 0;
    // Rebuilds in that same byte order: "AB" and two blanks give 0x20204241. The cast to unsigned
    // char keeps a byte from 0x80 up from sign-extending over the higher bytes.
    for (std::size_t i = 0; i < 4; ++i) word |= std::uint32_t{static_cast<unsigned char>(shown[4 * k + i])} << (8 * i);
    values.nameAndYear[k] = static_cast<std::int32_t>(word);
  }
}

}  // namespace kelbar
