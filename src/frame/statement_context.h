// What a report needs to know about the input/output statement in progress.
#pragma once

#include <string_view>

namespace kelbar {

enum class StatementKind { none, open, read, write, close, rewind };

struct StatementContext {
  StatementKind kind = StatementKind::none;
  int unit = 0;
  std::string_view fileName;  // as the report shows it; must outlive the statement
  bool wantsIostat = false;
};

}  // namespace kelbar
