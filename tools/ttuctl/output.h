// What a command prints: aligned columns for people, or one JSON document
// for scripts. Writes go to the output stream the session keeps apart from
// the library's own console diagnostics.
#pragma once

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ttuctl {

struct JsonDeleter {
  void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// Rows of texts under upper-case headings; an empty heading list prints the
// rows alone (name/value pairs).
struct Table {
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;

  void add(std::vector<std::string> row) { rows.push_back(std::move(row)); }
};

// Name/value pairs, printed as two aligned columns.
using Pairs = std::vector<std::pair<std::string, std::string>>;

class Output {
 public:
  Output(FILE *stream, bool json) : stream_(stream), json_(json) {}

  bool json() const { return json_; }
  // Columns separated by two blanks, padded to the widest cell as a terminal
  // shows it (CJK characters count two); the last column is not padded.
  void table(const Table &t);
  void pairs(const Pairs &p);
  // A whole document, indented.
  void document(const cJSON *doc);
  // One document on one line (the arrivals of watch).
  void line(const cJSON *doc);
  // One text line.
  void text(const std::string &s);
  void flush();

 private:
  void write(const std::string &s);
  FILE *stream_;
  bool json_;
  std::mutex mu_;  // watch prints from the receive thread and the main thread
};

// The display width of a UTF-8 text.
size_t DisplayWidth(const std::string &s);

// cJSON builders that keep ownership clear.
cJSON *AddText(cJSON *obj, const char *name, const std::string &value);
// Renders any JSON value for a table cell: texts as they are, the rest
// printed compactly.
std::string CellText(const cJSON *v);
// A JSON answer body for people: an object as pairs (nested values compact),
// an array of objects as a table with a column per member name seen, an array
// of scalars one per line.
void PrintBody(Output &out, const cJSON *body);

}  // namespace ttuctl
