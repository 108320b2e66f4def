// Whole-file helpers: existence tests, reads and writes of a whole file,
// its size, and loading a JSON file into a parsed tree.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "ttuapp/osl.h"

namespace {

constexpr size_t kJsonBufferSize = 524288;  // 512 KiB, one byte kept for the terminator

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(const char *path, const char *mode) {
  return File(path ? std::fopen(path, mode) : nullptr);
}

}  // namespace

extern "C" {

int FileExist(const char *path) {
  struct stat st;
  return (path && stat(path, &st) == 0) ? 1 : 0;
}

int DirExist(const char *path) {
  if (!path) return 1;
  return access(path, F_OK) == 0 ? 1 : 0;
}

int LoadFromFile(const char *path, char *buffer, int maxBytes) {
  File f = Open(path, "r");
  if (!f) return 0;
  if (maxBytes <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(maxBytes), f.get()));
}

int SaveToFile(const char *path, const char *content) {
  File f = Open(path, "w");
  if (!f) return 0;
  if (content) std::fwrite(content, 1, std::strlen(content), f.get());
  return 1;
}

int SaveToFileData(const char *path, const unsigned char *data, int length) {
  File f = Open(path, "wb");
  if (!f) return 0;
  if (data && length > 0) std::fwrite(data, 1, static_cast<size_t>(length), f.get());
  return 1;
}

int MyGetFileSize(const char *path) {
  File f = Open(path, "r");
  if (!f) return 0;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(f.get());
  return end > 0 ? static_cast<int>(end) : 0;
}

// The working buffer lives on the heap: the library's own tasks run on
// small stacks.
cJSON *LoadJsonData(const char *path) {
  File f = Open(path, "r");
  if (!f) return nullptr;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kJsonBufferSize]());
  if (!buffer) return nullptr;
  std::fread(buffer.get(), 1, kJsonBufferSize - 1, f.get());
  return cJSON_Parse(buffer.get());
}

// Kept for callers; it creates nothing.
void CreateFolders(const char *path) { (void)path; }

}  // extern "C"
