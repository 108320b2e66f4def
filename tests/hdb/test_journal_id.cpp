// The terminal id of the 104 journals: set, kept for a null id, bounded.
#include <gtest/gtest.h>

#include <string>

#include "hdb/journal_id.h"
#include "ttuapp/hdb.h"

namespace {

TEST(JournalId, SetKeepsTheOldIdForNull) {
  const std::string initial = ttu::hdb::JournalTerminalId();
  ASSERT_EQ(initial.size(), 24u);
  EXPECT_TRUE(initial[0] >= 'A' && initial[0] <= 'Z');
  EXPECT_EQ(initial.find_first_not_of("0123456789", 1), std::string::npos);
  EXPECT_STREQ(DBC_SetTTUId("T-1"), "T-1");
  EXPECT_EQ(DBC_SetTTUId(nullptr), nullptr);
  EXPECT_EQ(ttu::hdb::JournalTerminalId(), "T-1");
  EXPECT_EQ(std::string(DBC_SetTTUId(std::string(100, 'x').c_str())), std::string(63, 'x'));
}

}  // namespace
