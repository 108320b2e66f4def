// File commands confined to the sandbox directory, and its disk usage.
#include "sandbox.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ttusim::sandbox {

namespace {

// Links, "." and ".." are resolved by realpath, which fails when a level does not exist; *out is
// written only on success.
bool RealPath(const std::string &path, std::string *out) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return false;
  *out = buf;
  return true;
}

// Compares text only, so both paths must already be in the same form and root must not end in a
// slash. The test for '/' after the prefix keeps "/srv/box2" from counting as inside "/srv/box".
bool Inside(const std::string &root, const std::string &path) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The sandbox's real path.
bool Root(const std::string &configured, std::string *root, std::string *error) {
  if (configured.empty()) {
    *error = "no sandbox directory (--sandbox)";
    return false;
  }
  // Resolved anew on each call, so the later Inside checks compare real path with real path even
  // when the sandbox was given through a link.
  if (!RealPath(configured, root)) {
    *error = "sandbox directory missing";
    return false;
  }
  return true;
}

// The name as a path below root ("" for the sandbox itself), without
// following links yet.
bool Relative(const std::string &configured, const std::string &root, std::string_view name,
              std::string *rel, std::string *error) {
  // Compares whole levels, so "a..b" passes while "a/../b" is refused, although it would end up
  // inside.
  for (size_t pos = 0; pos <= name.size();) {
    size_t slash = name.find('/', pos);
    if (slash == std::string_view::npos) slash = name.size();
    if (name.substr(pos, slash - pos) == "..") {
      *error = "\"..\" in a path";
      return false;
    }
    pos = slash + 1;
  }
  std::string r;
  if (!name.empty() && name[0] == '/') {
    // Under the sandbox's real path, or under the path it was given as.
    const std::string abs(name);
    // A trailing slash would defeat the prefix test in Inside; a lone "/" is kept.
    std::string given = configured;
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    // With root "/data/box" given as the link "/box", both "/data/box/a" and "/box/a" come out as
    // "/a".
    if (Inside(root, abs)) {
      r = abs.substr(root.size());
    } else if (!given.empty() && given[0] == '/' && Inside(given, abs)) {
      r = abs.substr(given.size());
    } else {
      *error = "absolute path outside the sandbox";
      return false;
    }
  } else {
    r = "/" + std::string(name);
  }
  // Drop "." levels and repeated or trailing slashes.
  std::string clean;
  // "/a//./b/" becomes "/a/b", and both "" and "." become "", so root + rel then names the sandbox
  // itself. A non-empty result starts with a slash and never ends in one, which Entry relies on.
  for (size_t pos = 0; pos < r.size();) {
    size_t slash = r.find('/', pos);
    if (slash == std::string::npos) slash = r.size();
    const std::string level = r.substr(pos, slash - pos);
    if (!level.empty() && level != ".") clean += "/" + level;
    pos = slash + 1;
  }
  *rel = clean;
  return true;
}

// An existing path, links followed, that stays inside the sandbox.
bool Existing(const std::string &configured, std::string_view name, std::string *path,
              std::string *error) {
  std::string root, rel;
  if (!Root(configured, &root, error) || !Relative(configured, root, name, &rel, error))
    return false;
  if (!RealPath(root + rel, path)) {
    *error = std::string("no such file or directory: ") + std::string(name);
    return false;
  }
  // Has to follow the resolving: a link below root can point anywhere, and only the resolved path
  // shows where it ends.
  if (!Inside(root, *path)) {
    *error = "path leads outside the sandbox";
    return false;
  }
  return true;
}

// A directory entry inside the sandbox (not the sandbox itself): its
// directory resolved, its own last level not followed.
bool Entry(const std::string &configured, std::string_view name, std::string *path,
           std::string *error) {
  // Leaving the last level unresolved lets Remove and Rename act on a link instead of its target,
  // and lets Rename name a target that does not exist yet.
  std::string root, rel, dir;
  if (!Root(configured, &root, error) || !Relative(configured, root, name, &rel, error))
    return false;
  // Besides protecting the sandbox, this guarantees that the rfind below finds a slash.
  if (rel.empty()) {
    *error = "the sandbox itself";
    return false;
  }
  const size_t slash = rel.rfind('/');
  // For "/a" the slash is at 0, so the parent is root itself; for "/a/b" it is root + "/a", which
  // must resolve to a directory path still inside.
  if (!RealPath(root + rel.substr(0, slash), &dir) || !Inside(root, dir)) {
    *error = "directory missing or outside the sandbox";
    return false;
  }
  *path = dir + rel.substr(slash);
  return true;
}

// Describes the entry itself, not a link's target. Returns an empty string when the entry cannot
// be read, which List takes as a sign to skip it.
std::string Line(const std::string &path, const std::string &name) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return std::string();
  char mode[11] = "----------";
  // Anything that is neither a directory nor a link shows as '-'.
  mode[0] = S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : '-';
  const char *rwx = "rwxrwxrwx";
  // Bit 8 is the owner's read permission and lands in column 1, bit 0 is the last execute
  // permission in column 9: 0644 gives "-rw-r--r--".
  for (int i = 0; i < 9; ++i)
    if (st.st_mode & (1u << (8 - i))) mode[i + 1] = rwx[i];
  tm t{};
  localtime_r(&st.st_mtime, &t);
  char when[32];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
  char line[PATH_MAX + 96];
  snprintf(line, sizeof line, "%s %lld %s %s", mode, static_cast<long long>(st.st_size), when,
           name.c_str());
  return line;
}

// Adds up file lengths, not disk blocks. Links count as 0 and are not followed, so a link back up
// the tree cannot cause endless recursion. A directory that cannot be opened also counts as 0.
uint64_t TreeBytes(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  if (!S_ISDIR(st.st_mode)) return 0;
  uint64_t total = 0;
  if (DIR *d = opendir(path.c_str())) {
    while (dirent *e = readdir(d)) {
      // Descending into "." or ".." would never end.
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      total += TreeBytes(path + "/" + e->d_name);
    }
    closedir(d);
  }
  return total;
}

// Sorted because readdir gives no useful order; a directory that cannot be opened yields an empty
// list.
std::vector<std::string> Names(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool List(const std::string &root, std::string_view name, std::vector<std::string> *lines,
          std::string *error) {
  std::string path;
  if (!Existing(root, name, &path, error)) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = strerror(errno);
    return false;
  }
  // Cleared only once the path is known to be good, so a failed call leaves the caller's lines as
  // they were.
  lines->clear();
  if (!S_ISDIR(st.st_mode)) {
    // The name comes from the resolved path, so a link to a file is listed under its target's
    // name.
    lines->push_back(Line(path, path.substr(path.rfind('/') + 1)));
    return true;
  }
  for (const std::string &n : Names(path)) {
    std::string l = Line(path + "/" + n, n);
    // An entry deleted since Names read the directory gives an empty line and is left out.
    if (!l.empty()) lines->push_back(std::move(l));
  }
  return true;
}

bool Remove(const std::string &root, std::string_view name, std::string *error) {
  std::string path;
  if (!Entry(root, name, &path, error)) return false;
  // The C library's remove handles files and links as well as directories, and fails on a
  // directory that is not empty; that error text goes to the caller.
  if (::remove(path.c_str()) != 0) {
    *error = strerror(errno);
    return false;
  }
  return true;
}

bool Rename(const std::string &root, std::string_view from, std::string_view to,
            std::string *error) {
  std::string src, dst;
  if (!Entry(root, from, &src, error) || !Entry(root, to, &dst, error)) return false;
  struct stat st;
  // Because lstat does not follow links, a link whose target is gone can still be renamed.
  if (lstat(src.c_str(), &st) != 0) {
    *error = std::string("no such file or directory: ") + std::string(from);
    return false;
  }
  // The rename call would silently replace an existing file, so the target is looked up first; a
  // dangling link counts as existing too.
  if (lstat(dst.c_str(), &st) == 0) {
    *error = "target exists";
    return false;
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    *error = strerror(errno);
    return false;
  }
  return true;
}

// Fails only when the sandbox itself cannot be resolved, and drops the error text.
bool Measure(const std::string &configured, Usage *out) {
  std::string root, error;
  if (!Root(configured, &root, &error)) return false;
  struct statvfs fs;
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 bytes give 4000 KB. On failure
  // freeKb keeps its earlier value.
  if (statvfs(root.c_str(), &fs) == 0)
    out->freeKb = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize / 1024;
  // Includes files lying directly in the sandbox, so the total can exceed the sum of dirs.
  out->bytes = TreeBytes(root);
  out->dirs.clear();
  for (const std::string &n : Names(root)) {
    struct stat st;
    const std::string p = root + "/" + n;
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out->dirs.emplace_back(n, TreeBytes(p));
  }
  return true;
}

}  // namespace ttusim::sandbox
