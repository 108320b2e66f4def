// Replays files through a fuzz target without libFuzzer: every file named,
// or found in a directory named, on the command line is one input. The
// normal suite runs each target this way over its seed corpus and its
// regressions, so a crash found once stays mended.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

int RunFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

int RunPath(const std::string &path, int *count) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;  // an absent folder holds nothing
  if (!S_ISDIR(st.st_mode)) {
    ++*count;
    return RunFile(path);
  }
  DIR *dir = opendir(path.c_str());
  if (!dir) return 1;
  int failed = 0;
  while (dirent *e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name[0] == '.') continue;
    failed |= RunPath(path + "/" + name, count);
  }
  closedir(dir);
  return failed;
}

}  // namespace

int main(int argc, char **argv) {
  int failed = 0, count = 0;
  for (int i = 1; i < argc; ++i) failed |= RunPath(argv[i], &count);
  printf("%d inputs replayed\n", count);
  return failed;
}
