// Every text the utility itself prints: seven fixed formats and the header summary's output list.
#pragma once

#include <array>

#include "console/format_item.h"
#include "convert/layouts.h"
#include "convert/weather_record.h"

namespace kelbar {

inline constexpr std::string_view noticeLine =
    " Rewrites the record framing of a QEB-2 weather file for another FORTRAN compiler";

inline constexpr std::array bannerMessage{
    literal(" KELBAR - Weather file coversion utility for micro-"), literal("TELMOR and PC QEB-2"), slash(),
    literal(noticeLine), slash()};

inline constexpr std::array usageMessage{
    literal(" useage: KELBAR type1 infile type2 outfile"), slash(),
    literal("         type1,2 is 1 for Ostrevan QEB2 C&D - liant/RM FTN"), slash(),
    literal("                    2 for Quorvane QEB2 386 - Microway FTN"), slash(),
    literal("                      or m-TELMORv386, KRV/OLQ/ZEMRA/TYB QEB-2"), slash(),
    literal("                    3 for micro-TELMOR AT - Microsoft FTN"), slash(),
    literal("                    4 for Ostrevan QEB2 DX  - lahey FTN"), slash(),
    literal("         infile is existing QEB-2/micro-TELMOR weather file"), slash(),
    literal("         outfile is file (not yet existing) to be created"), slash(),
    literal("                    full paths are allowed on both filenames"), slash()};

inline constexpr std::array typeErrorMessage{literal(" Error in paramter type"), integerField(1)};

inline constexpr std::array headerErrorMessage{
    slash(), literal(" File is not type "), characterField(9), slash(), literal(" Expected record header of "),
    integerField(6), literal(" found record header of "), integerField(6)};

inline constexpr std::array recordErrorMessage{literal(" Error in record"), integerField(3),
                                               literal(": Incorrect record length for"), literal(" file type "),
                                               characterField(9)};

inline constexpr std::array headerSummary{
    literal(" Weather Name: "), characterField(4, 5), slash(), literal("         Year:"), integerField(7), slash(),
    literal("     Latitude:"),  realField(7, 2),       slash(), literal("    Longitude:"), realField(7, 2), slash(),
    literal("    Time Zone:"),  integerField(7),       slash(), literal("    File Type: "), characterField(26),
    slash()};

inline constexpr std::array completionMessage{literal(" Processing completed")};

// The words of the first record that the header summary shows, in the order of its output list.
struct HeaderSummaryValues {
  std::array<std::int32_t, 6> nameAndYear;  // words 1 to 6
  float latitude;                           // word 7
  float longitude;                          // word 8
  std::int32_t timeZone;                    // word 9
  std::string_view fileType;                // named by word 14
};

HeaderSummaryValues headerSummaryValues(const WeatherRecord& first);

// The weather name (words 1 to 5) as the standard stream is shown it: on a terminal, its control
// bytes become '?'; to a file or a pipe, every byte stays.
void showWeatherNameOn(int stream, HeaderSummaryValues& values);

}  // namespace kelbar
