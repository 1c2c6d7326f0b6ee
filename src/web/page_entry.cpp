// The functions the page calls: bytes in, JSON and bytes out. Each call is a run of its own.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "web/page_conversion.h"
#include "web/page_inspection.h"

namespace {

std::string lastJson;
kelbar::PageConversion lastConversion;

std::string_view bytesAt(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* kelbar_inspect(const std::uint8_t* data, std::size_t size) {
  lastJson = kelbar::inspectionJson("IN.WTH", bytesAt(data, size));
  return lastJson.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* kelbar_convert(const std::uint8_t* data, std::size_t size, int from, int to) {
  ::mkdir("/kelbar", 0755);
  lastConversion = kelbar::convertBytes(bytesAt(data, size), from, to, "/kelbar");
  lastJson = kelbar::conversionJson(lastConversion);
  return lastJson.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelbar_output_data() {
  return reinterpret_cast<const std::uint8_t*>(lastConversion.output.data());
}

EMSCRIPTEN_KEEPALIVE std::size_t kelbar_output_size() { return lastConversion.output.size(); }

}  // extern "C"
