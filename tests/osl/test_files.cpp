// Whole-file helpers and JSON file loading.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ttuapp/osl.h"

namespace {

// googletest builds a new fixture object for each test, so every test has a directory of its own
// and plain names such as "f.txt" cannot clash.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, hence the writable array; dir_ keeps a copy
    // after it is gone.
    char tmpl[] = "/tmp/ttu_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Removes whatever a test left behind, so the tests themselves need not clean up.
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  // A file that cannot be opened reads as "", just like an empty one, so an expected "" does not
  // prove that the file exists.
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The stream is closed when the statement ends, so the content can be read by path as soon as
  // this returns. Old content is replaced.
  static void Write(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string dir_;
};

// FileExist gives 1 for a directory and DirExist gives 1 for a regular file: here both tell
// whether the path exists, not what kind it is.
TEST_F(FilesTest, ExistenceTests) {
  const std::string file = Path("f.txt");
  Write(file, "x");
  struct Case {
    const char *path;
    int fileExist, dirExist;
  } cases[] = {
      {file.c_str(), 1, 1},
      {dir_.c_str(), 1, 1},
      {"/definitely/not/here", 0, 0},
      {"", 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FileExist(c.path), c.fileExist) << c.path;
    EXPECT_EQ(DirExist(c.path), c.dirExist) << c.path;
  }
  // A null path counts as present, unlike the empty path in the table, which gives 0.
  EXPECT_EQ(DirExist(nullptr), 1);
}

TEST_F(FilesTest, SaveAndLoadText) {
  const std::string file = Path("t.txt");
  // The percent signs must reach the file unchanged, so the text may not be used as a format
  // string.
  ASSERT_EQ(SaveToFile(file.c_str(), "line 1\n100% %s %d\n"), 1);
  EXPECT_EQ(Read(file), "line 1\n100% %s %d\n");

  char buf[64];
  memset(buf, 0, sizeof buf);
  // 7 bytes for the first line and 11 for the second make 18. The zero fill and the spare last
  // byte supply the terminator that LoadFromFile does not write.
  EXPECT_EQ(LoadFromFile(file.c_str(), buf, sizeof buf - 1), 18);
  EXPECT_STREQ(buf, "line 1\n100% %s %d\n");

  memset(buf, '#', sizeof buf);
  // The third argument caps the read at 4 of the 18 bytes.
  EXPECT_EQ(LoadFromFile(file.c_str(), buf, 4), 4);
  EXPECT_EQ(std::string(buf, 5), "line#");  // no terminator appended

  ASSERT_EQ(SaveToFile(file.c_str(), "ab"), 1);  // truncates
  EXPECT_EQ(Read(file), "ab");
  ASSERT_EQ(SaveToFile(file.c_str(), ""), 1);
  EXPECT_EQ(Read(file), "");

  EXPECT_EQ(LoadFromFile(Path("missing").c_str(), buf, 10), 0);
  EXPECT_EQ(SaveToFile(Path("no/such/dir/f").c_str(), "x"), 0);
}

TEST_F(FilesTest, SaveBinaryData) {
  const std::string file = Path("b.bin");
  // The leading zero byte would end a string-based write at once, and line feed, carriage return
  // and 0x1A are bytes a text-mode write might treat specially.
  const unsigned char data[] = {0x00, 0xFF, 0x0A, 0x0D, 0x00, 0x1A, 0x7F};
  ASSERT_EQ(SaveToFileData(file.c_str(), data, sizeof data), 1);
  EXPECT_EQ(Read(file), std::string(reinterpret_cast<const char *>(data), sizeof data));
  EXPECT_EQ(MyGetFileSize(file.c_str()), 7);
  ASSERT_EQ(SaveToFileData(file.c_str(), data, 2), 1);
  EXPECT_EQ(MyGetFileSize(file.c_str()), 2);
  EXPECT_EQ(SaveToFileData(Path("no/dir/b").c_str(), data, 2), 0);
}

TEST_F(FilesTest, FileSize) {
  Write(Path("empty"), "");
  Write(Path("big"), std::string(100000, 'z'));
  // A missing file and an empty one both have size 0; FileExist is needed to tell them apart.
  EXPECT_EQ(MyGetFileSize(Path("missing").c_str()), 0);
  EXPECT_EQ(MyGetFileSize(Path("empty").c_str()), 0);
  EXPECT_EQ(MyGetFileSize(Path("big").c_str()), 100000);
}

TEST_F(FilesTest, LoadJsonData) {
  Write(Path("ok.json"), R"({"a":[1,2],"b":"c"})");
  // The caller owns the returned tree and releases it with cJSON_Delete. On failure the result is
  // null and there is nothing to release.
  cJSON *j = LoadJsonData(Path("ok.json").c_str());
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(GetJsonIntByHandleAndTag(j, "a[1]"), 2);
  cJSON_Delete(j);

  Write(Path("bad.json"), R"({"a":)");
  EXPECT_EQ(LoadJsonData(Path("bad.json").c_str()), nullptr);
  EXPECT_EQ(LoadJsonData(Path("missing.json").c_str()), nullptr);
  Write(Path("empty.json"), "");
  EXPECT_EQ(LoadJsonData(Path("empty.json").c_str()), nullptr);
}

// A JSON text of exactly size bytes: a string padded to length.
std::string JsonOfSize(size_t size) {
  const std::string head = "{\"pad\":\"", tail = "\"}";
  // The head takes 8 characters and the tail 2, so the padding is size - 10, the 10u in the checks
  // below. A size under 10 would wrap the unsigned subtraction.
  return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

TEST_F(FilesTest, LoadJsonDataReadsAtMost524287Bytes) {
  // 524287 is 512 * 1024 - 1, the longest text that still loads whole.
  Write(Path("fits.json"), JsonOfSize(524287));
  cJSON *j = LoadJsonData(Path("fits.json").c_str());
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(strlen(GetJsonStringByHandleAndTag(j, "pad")), 524287u - 10u);
  cJSON_Delete(j);

  Write(Path("cut.json"), JsonOfSize(524288));  // the closing brace is cut off
  EXPECT_EQ(LoadJsonData(Path("cut.json").c_str()), nullptr);
}

// Has the signature pthread_create asks for; the tree travels back through pthread_join as a void
// pointer.
void *LoadOnSmallStack(void *path) {
  return LoadJsonData(static_cast<const char *>(path));
}

TEST_F(FilesTest, LoadJsonDataRunsOnSmallStack) {
  // The library's tasks run on small stacks; a 512 KiB stack buffer would
  // overflow this one.
  const std::string file = Path("small.json");
  // 400000 bytes are within the load limit but about three times the 131072-byte stack set below.
  Write(file, JsonOfSize(400000));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Asserted because a refused size would leave the default stack, and the test would then pass
  // without showing anything.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t t;
  // The thread reads the characters of file, which stay valid because the join comes before file
  // goes out of scope.
  ASSERT_EQ(pthread_create(&t, &attr, LoadOnSmallStack, const_cast<char *>(file.c_str())), 0);
  pthread_attr_destroy(&attr);
  void *result = nullptr;
  pthread_join(t, &result);
  cJSON *j = static_cast<cJSON *>(result);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(strlen(GetJsonStringByHandleAndTag(j, "pad")), 400000u - 10u);
  cJSON_Delete(j);
}

TEST_F(FilesTest, CreateFoldersCreatesNothing) {
  const std::string sub = Path("sub");
  CreateFolders(sub.c_str());
  EXPECT_EQ(FileExist(sub.c_str()), 0);
}

}  // namespace
