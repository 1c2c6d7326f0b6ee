// A failing statement's IOSTAT value, or its report: the error's number, the statement and the
// file, then the reason.
#include "frame/run_time_error.h"

#include "frame/platform.h"
#include "frame/program_exit.h"
#include "frame/run_streams.h"
#include "frame/terminal_text.h"

namespace kelbar {
namespace {

// Turns a failing statement's condition into a returned IOSTAT value or a report on the run's
// standard error that ends the run. raiseRunTimeError makes the choice from wantsIostat, and
// formatReport assembles the text around kindText, whose opening parenthesis it closes after the
// file name.
std::string_view kindText(StatementKind kind) {
  switch (kind) {
    case StatementKind::open: return ": OPEN(";
    case StatementKind::read: return ": READ(";
    case StatementKind::write: return ": WRITE(";
    case StatementKind::close: return ": CLOSE(";
    case StatementKind::rewind: return ": REWIND(";
    case StatementKind::none: break;
  }
  return "\r\n- ";
}

}  // namespace

int iostatValue(ErrorCondition condition) {
  return condition == ErrorCondition::endOfFile ? -1 : errorNumber(condition);
}

std::string formatReport(ErrorCondition condition, const StatementContext& context, std::string_view reason) {
  const std::string_view message = reason.empty() ? errorMessage(condition) : reason;
  std::string report = "\r\nrun-time error F";
  report += std::to_string(errorNumber(condition));
  report += kindText(context.kind);
  if (context.kind != StatementKind::none) {
    report += context.fileName;
    report += message.empty() ? ")\r\n" : ")\r\n- ";
  }
  report += message;
  report += "\r\n";
  return report;
}

int raiseRunTimeError(ErrorCondition condition, const StatementContext& context, std::string_view reason) {
  if (context.wantsIostat) return iostatValue(condition);
  const std::string name = shownOn(platform::standardError, context.fileName);
  // The context holds only a view of the name, so the local string must live until formatReport
  // has copied it.
  writeRunStreamIgnoringResult(platform::standardError, formatReport(condition, {context.kind, context.unit, name, false}, reason));
  // exitProgram does not return, so the lines below serve only an error inside an end-of-run
  // action: returning lets the remaining actions run.
  if (!exitInProgress()) exitProgram(exitRunTimeError);
  markExitFailed();
  return iostatValue(condition);
}

}  // namespace kelbar
