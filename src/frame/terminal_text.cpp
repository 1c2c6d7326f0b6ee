// Text shown on a terminal.
#include "frame/terminal_text.h"

#include "frame/run_streams.h"
#include "frame/utf8.h"

namespace kelbar {

std::string withoutControlBytes(std::string_view bytes) {
  std::string shown(bytes);
  for (std::size_t i = 0; i < shown.size();) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) shown[i] = '?';
      ++i;
      continue;
    }
    const Utf8Character c = firstUtf8Character(std::string_view(bytes).substr(i));
    if (c.kind == Utf8Character::whole) {
      if (c.value >= 0x80 && c.value <= 0x9F) shown.replace(i, c.length, c.length, '?');
      i += c.length;
      continue;
    }
    if (byte <= 0x9F) shown[i] = '?';
    ++i;
  }
  return shown;
}

std::string shownOn(int stream, std::string_view bytes) {
  // A run that keeps its streams (in memory) hands its caller the bytes as they are.
  return !runStreamsKept() && isTerminal(stream) ? withoutControlBytes(bytes) : std::string(bytes);
}

}  // namespace kelbar
