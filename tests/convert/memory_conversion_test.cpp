// Conversions in memory: kelbar's run with its output, console and end kept by the caller, and runs
// on several threads at once each as a run of its own.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/memory_conversion.h"
#include "end_to_end/weather_files.h"
#include "frame/program_exit.h"
#include "frame/raw_output.h"
#include "frame/run_streams.h"

namespace kelbar {
namespace {

std::vector<std::byte> bytesOf(const std::string& text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

std::string textOf(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(MemoryConversion, GivesTheRunsOutputConsoleAndStatus) {
  const auto bodies = testing::makeBodies(24, 7);
  const MemoryConversion done = convertInMemory(bytesOf(testing::frameFile(1, bodies)), LayoutType::liantRm,
                                                LayoutType::microsoft);
  EXPECT_EQ(done.status, 0);
  EXPECT_TRUE(done.outputCreated);
  EXPECT_EQ(textOf(done.output), testing::frameFile(3, bodies));
  EXPECT_TRUE(done.console.ends_with("\r\nProcessing completed\r\n")) << done.console;
  EXPECT_EQ(done.report, "");

  // A file cut short stops the run at its record; the output holds what came before.
  const MemoryConversion stopped = convertInMemory(bytesOf(testing::frameFile(1, bodies).substr(0, 100000)),
                                                   LayoutType::liantRm, LayoutType::lahey);
  EXPECT_EQ(stopped.status, 2);
  EXPECT_NE(stopped.console.find("Error in record 17"), std::string::npos) << stopped.console;
  EXPECT_NE(stopped.console.find("\r\nStop - Program terminated.\r\n"), std::string::npos);
  EXPECT_EQ(stopped.output.size(), testing::leadBytes(4) + 16 * testing::recordBytes(4));
}

// Every pair of layouts on eight threads at once gives the bytes and console of the same run alone.
TEST(MemoryConversion, RunsOnThreadsAtOnceAreRunsOfTheirOwn) {
  struct Pair {
    int from, to;
  };
  std::vector<Pair> pairs;
  for (int from = 1; from <= 4; ++from)
    for (int to = 1; to <= 4; ++to)
      if (from != to) pairs.push_back({from, to});
  const auto bodies = testing::makeBodies(24, 11);
  std::vector<MemoryConversion> alone;
  for (const Pair& p : pairs)
    alone.push_back(convertInMemory(bytesOf(testing::frameFile(p.from, bodies)), static_cast<LayoutType>(p.from),
                                    static_cast<LayoutType>(p.to)));
  std::vector<std::vector<MemoryConversion>> together(8);
  std::vector<std::thread> threads;
  for (auto& results : together)
    threads.emplace_back([&] {
      for (int round = 0; round < 3; ++round)
        for (const Pair& p : pairs)
          results.push_back(convertInMemory(bytesOf(testing::frameFile(p.from, bodies)),
                                            static_cast<LayoutType>(p.from), static_cast<LayoutType>(p.to)));
    });
  for (auto& t : threads) t.join();
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(alone[k].status, 0);
    EXPECT_EQ(textOf(alone[k].output), testing::frameFile(pairs[k].to, bodies));
    for (const auto& results : together)
      for (int round = 0; round < 3; ++round) {
        const MemoryConversion& c = results[round * pairs.size() + k];
        ASSERT_EQ(c.status, 0);
        ASSERT_EQ(c.output, alone[k].output) << pairs[k].from << " to " << pairs[k].to;
        ASSERT_EQ(c.console, alone[k].console);
      }
  }
}

// A run's streams on standard error, where a death test reads them.
class OntoStandardError final : public RunStreams {
 public:
  WriteOutcome write(int, const void* bytes, std::size_t size) override { return writeWhole(2, bytes, size); }
};

// Nothing of a run outlives it on its thread: after an in-memory run that ended by throwing, with a
// line end pending, no run is installed, and the next run ends the process through its own end,
// runs only its own actions and starts its console with no line end pending.
TEST(MemoryConversionDeathTest, NothingOfARunOutlivesItOnItsThread) {
  const auto plainRunAfterOneInMemory = [] {
    if (convertInMemory(bytesOf("abc"), LayoutType::liantRm, LayoutType::microsoft).status != 1) std::abort();
    if (currentRun() != nullptr) std::abort();  // the thread is again one that never ran kelbar
    OntoStandardError streams;
    ConversionRun run({"kelbar"}, {.streams = &streams});
    RunGuard installed(run);
    const FormatItem format[] = {literal(" plain")};
    writeFormatted(format);
    exitProgram(0);
  };
  EXPECT_EXIT(plainRunAfterOneInMemory(), ::testing::ExitedWithCode(0), "^plain\r?\n$");
}

}  // namespace
}  // namespace kelbar
