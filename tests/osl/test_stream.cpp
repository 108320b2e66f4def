// The bracketed configuration reader: significant lines, brace checks, the
// [title] and "quoted" extractions, trimming, and returning to a position.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ttuapp/osl.h"

namespace {

// Gives each test its own directory under /tmp and one stream in s_, which Here and TearDown use.
// Open replaces s_.
class StreamTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ttu_stream_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (s_) sys_strclose(s_);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  TSysStream *Open(const std::string &content, const std::string &name = "cfg.txt") {
    const std::string path = dir_ + "/" + name;
    // The temporary ofstream is closed at the end of this statement, so the content is in the file
    // before the stream opens it. Binary mode keeps CRLF line ends as written.
    std::ofstream(path, std::ios::binary) << content;
    s_ = sys_openstream(path.c_str(), "r");
    return s_;
  }
  std::string Here() const { return std::string(s_->buf + s_->pos); }
  std::string dir_;
  TSysStream *s_ = nullptr;
};

TEST_F(StreamTest, SeekNextVisitsSignificantLinesAndCountsEveryLine) {
  ASSERT_NE(Open("\n// head\n[A]\n   \n\t{\n  // inner\n  x=1 // not a comment\n}\n"), nullptr);
  const struct {
    int line;
    const char *text;
  } expected[] = {{3, "[A]\n"}, {5, "{\n"}, {7, "x=1 // not a comment\n"}, {8, "}\n"}};
  for (const auto &e : expected) {
    ASSERT_EQ(sys_strseeknext(s_), 0);
    EXPECT_EQ(s_->line, e.line);
    EXPECT_EQ(Here(), e.text);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(sys_strseeknext(s_), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unexpected file end reached! line=8\n");
}

TEST_F(StreamTest, SingleSlashAndCrlfLines) {
  // A lone "/" is text; blank lines of a CRLF file are blank.
  ASSERT_NE(Open("/x\r\n  \r\n\r\n{\r\n"), nullptr);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  EXPECT_EQ(Here(), "/x\r\n");
  EXPECT_EQ(sys_checkLBrkt(s_), 0);
  EXPECT_EQ(s_->line, 4);
}

TEST_F(StreamTest, LongLinesComeInPiecesOf999) {
  ASSERT_NE(Open(std::string(1500, 'a') + "\nb\n"), nullptr);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  EXPECT_EQ(strlen(s_->buf), 999u);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  EXPECT_EQ(Here(), std::string(501, 'a') + "\n");
  ASSERT_EQ(sys_strseeknext(s_), 0);
  EXPECT_EQ(Here(), "b\n");
  EXPECT_EQ(s_->line, 3);
}

TEST_F(StreamTest, BraceChecks) {
  ASSERT_NE(Open("  {\nx=1\n }\n}\n"), nullptr);
  EXPECT_EQ(sys_checkLBrkt(s_), 0);
  EXPECT_EQ(Here(), "{\n");  // not advanced
  testing::internal::CaptureStdout();
  EXPECT_EQ(sys_checkLBrkt(s_), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "line= 2, '{' was not found,is 120\n");
  EXPECT_EQ(sys_checkRBrkt(s_), 0);
  EXPECT_EQ(Here(), "\n");  // advanced past the brace
  EXPECT_EQ(sys_checkRBrkt(s_), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sys_checkRBrkt(s_), -1);  // end of file: the terminator of the last line
  // Two messages in one: the reader's own and that of the check, which starts with a newline,
  // unlike the one for '{'.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Unexpected file end reached! line=4\n\nline= 4, '}' was not found,is 0\n");
}

TEST_F(StreamTest, BracketContents) {
  const std::string long65 = "[" + std::string(65, 'q') + "]";
  const std::string long64 = "[" + std::string(64, 'q') + "]";
  const struct {
    std::string text;
    int result;
    std::string dest;
    bool message;
  } cases[] = {
      {"x [abc] y", 0, "abc", false},
      {"[]", 0, "", false},
      {"a]b[c", 0, "", false},  // "]" before "[": the empty text
      {long64, 0, std::string(64, 'q'), false},
      {long65, -1, std::string(64, 'q'), false},  // too long: cut, terminated
      {"abc]", -1, "unchanged", true},
      {"[abc", -1, "unchanged", true},
  };
  ASSERT_NE(Open("line\n"), nullptr);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    char dest[65];
    // The preset text shows whether dest was touched. A missing bracket leaves it alone and prints
    // a message; a text that is too long fills it with 64 characters and the terminator, returns
    // -1 and prints nothing.
    strcpy(dest, "unchanged");
    testing::internal::CaptureStdout();
    EXPECT_EQ(sys_strcpy(s_, c.text.c_str(), dest), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              c.message ? "Unexpected string! line=1\n" : "");
    EXPECT_EQ(std::string(dest), c.dest);
  }
}

TEST_F(StreamTest, QuotedValues) {
  const std::string longValue(100, 'v');
  ASSERT_NE(Open("a=\"one\" b=\"two\"\nno quote here\nopen=\"runs to the end\r\nlong=\"" +
                 longValue + "\" tail=\"t\"\n"),
            nullptr);
  char dest[64];
  ASSERT_EQ(sys_strseeknext(s_), 0);
  sys_strscanf(s_, dest);
  EXPECT_STREQ(dest, "one");
  sys_strscanf(s_, dest);
  EXPECT_STREQ(dest, "two");
  sys_strscanf(s_, dest);  // none left on the line
  EXPECT_STREQ(dest, "");

  ASSERT_EQ(sys_strseeknext(s_), 0);
  sys_strscanf(s_, dest);
  EXPECT_STREQ(dest, "");
  ASSERT_EQ(sys_strseeknext(s_), 0);  // the next line, not past it
  EXPECT_EQ(s_->line, 3);

  sys_strscanf(s_, dest);  // not closed: ends with the line
  EXPECT_STREQ(dest, "runs to the end");

  ASSERT_EQ(sys_strseeknext(s_), 0);
  sys_strscanf(s_, dest);  // cut at 63 and terminated; reading goes on after it
  EXPECT_EQ(std::string(dest), std::string(63, 'v'));
  // The other 37 characters and the closing quote have been passed over. Otherwise that quote
  // would count as an opening one and give " tail=".
  sys_strscanf(s_, dest);
  EXPECT_STREQ(dest, "t");
}

TEST(StreamTrim, Table) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"  ab\t\n", "ab"}, {" ", ""}, {"", ""}, {"\t a b \r\n", "a b"}, {"ab", "ab"},
      {"\n\n", ""},
  };
  for (const auto &c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    EXPECT_EQ(sys_str_trim(buf), static_cast<int32_t>(strlen(c.out))) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
  EXPECT_EQ(sys_str_trim(nullptr), 0);
}

TEST_F(StreamTest, TellAndSeekResumeWithTheSameNumbering) {
  ASSERT_NE(Open("one\n\ntwo\nthree\nfour\n"), nullptr);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  ASSERT_EQ(Here(), "two\n");
  int32_t line = -1;
  const int32_t at = sys_strftell(s_, &line);
  // 4 bytes for "one", 1 for the empty line and 4 for "two", newlines included: 9 is where the
  // line after "two" starts. The offset does not tell the line number, so both go back into
  // sys_strfseek.
  EXPECT_EQ(at, 9);
  EXPECT_EQ(line, 3);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  EXPECT_EQ(Here(), "four\n");
  EXPECT_EQ(sys_strfseek(s_, at, line), 0);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  EXPECT_EQ(Here(), "three\n");
  EXPECT_EQ(s_->line, 4);
  EXPECT_EQ(s_->lineStart, 9);
}

// The count includes ".", ".." and the descriptor opendir itself uses. They add the same on each
// call, so only the difference between two counts means something.
int OpenDescriptors() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST_F(StreamTest, OpeningAgainClosesTheEarlierFileAndFailuresAreReported) {
  ASSERT_NE(Open("a\n"), nullptr);
  // Taken with one stream open, so 20 more opens must leave the number as it is.
  const int before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) ASSERT_NE(Open("b\n", "other.txt"), nullptr);
  EXPECT_EQ(OpenDescriptors(), before);
  ASSERT_EQ(sys_strseeknext(s_), 0);
  EXPECT_EQ(Here(), "b\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(sys_openstream((dir_ + "/missing").c_str(), "r"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "File open failed path=" + dir_ + "/missing.\n");
  sys_strclose(s_);
  // The stream object has to stay readable after its close; only the file in it is gone.
  EXPECT_EQ(s_->file, nullptr);
  EXPECT_EQ(sys_strseeknext(s_), -1);  // closed: nothing to read
  // Keeps TearDown from closing it a second time.
  s_ = nullptr;

  // The result is a status, not an offset: "bc" starts at 1 in "abc" and gives 0.
  EXPECT_EQ(sys_strfind(nullptr, "abc", "bc"), 0);
  EXPECT_EQ(sys_strfind(nullptr, "abc", "cb"), -1);
  EXPECT_EQ(sys_strfind(nullptr, nullptr, "c"), -1);
}

}  // namespace
