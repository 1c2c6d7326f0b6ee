// This run's temporary names, tried in turn: the next when one is taken, none after an error, and
// the system's "exists" once a hundred were all taken.
#include <gtest/gtest.h>

#include <set>

#include "batch/batch_process.h"
#include "batch/disk_errors.h"
#include "batch/temporary_files.h"

namespace kelbar::batch {
namespace {

TEST(TemporaryNames, EachTakenNameIsFollowedByANewOne) {
  struct Row {
    const char* what;
    int takenFirst;  // names that are taken before make gives result
    int result;
    int tries;       // names make is given
    int error;       // of tryEach
  };
  const std::vector<Row> rows = {
      {"the first name free", 0, 0, 1, 0},
      {"two names taken, the third free", 2, 0, 3, 0},
      {"an error at the second", 1, testing::ioFailure(), 2, testing::ioFailure()},
      {"every name taken", 1000, 0, 100, testing::nameTaken()},
  };
  for (const Row& row : rows) {
    TemporaryNames names(4242);
    std::vector<std::string> given;
    const int error = names.tryEach([&](const std::string& name) {
      given.push_back(name);
      return static_cast<int>(given.size()) <= row.takenFirst ? TemporaryNames::taken : row.result;
    });
    EXPECT_EQ(error, row.error) << row.what;
    EXPECT_EQ(given.size(), static_cast<std::size_t>(row.tries)) << row.what;
    EXPECT_EQ(std::set<std::string>(given.begin(), given.end()).size(), given.size()) << row.what << ": each name new";
    for (const std::string& name : given)
      EXPECT_EQ(temporaryOwner(name), (TemporaryOwner{hostMark(), 4242})) << row.what << ": " << name;
  }
}

}  // namespace
}  // namespace kelbar::batch
