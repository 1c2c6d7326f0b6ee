// The header summary's values from the first weather record.
#include "convert/messages.h"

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

}  // namespace kelbar
