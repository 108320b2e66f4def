// Aligned columns and JSON documents, and the generic rendering of answer
// bodies that carry no fixed record.
#include "output.h"

#include <algorithm>
#include <cstdint>

namespace ttuctl {

namespace {

// East Asian wide and fullwidth ranges: two columns on a terminal.
bool Wide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string Upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Render(const std::vector<std::vector<std::string>> &rows) {
  std::vector<size_t> widths;
  for (const auto &r : rows) {
    if (widths.size() < r.size()) widths.resize(r.size(), 0);
    for (size_t i = 0; i < r.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(r[i]));
  }
  std::string s;
  for (const auto &r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); ++i) {
      line += r[i];
      if (i + 1 < r.size()) line.append(widths[i] - DisplayWidth(r[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    s += line + "\n";
  }
  return s;
}

}  // namespace

size_t DisplayWidth(const std::string &s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c = b;
    size_t len = 1;
    if (b >= 0xF0) {
      len = 4;
      c = b & 0x07u;
    } else if (b >= 0xE0) {
      len = 3;
      c = b & 0x0Fu;
    } else if (b >= 0xC0) {
      len = 2;
      c = b & 0x1Fu;
    }
    if (i + len > s.size()) len = s.size() - i;
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    width += Wide(c) ? 2 : 1;
    i += len;
  }
  return width;
}

void Output::write(const std::string &s) {
  std::lock_guard<std::mutex> g(mu_);
  fputs(s.c_str(), stream_);
}

void Output::table(const Table &t) {
  std::vector<std::vector<std::string>> rows;
  if (!t.headings.empty()) {
    std::vector<std::string> h;
    for (const auto &name : t.headings) h.push_back(Upper(name));
    rows.push_back(std::move(h));
  }
  rows.insert(rows.end(), t.rows.begin(), t.rows.end());
  write(Render(rows));
}

void Output::pairs(const Pairs &p) {
  std::vector<std::vector<std::string>> rows;
  for (const auto &[name, value] : p) rows.push_back({name, value});
  write(Render(rows));
}

void Output::document(const cJSON *doc) {
  char *text = cJSON_Print(doc);
  if (text) write(std::string(text) + "\n");
  cJSON_free(text);
}

void Output::line(const cJSON *doc) {
  char *text = cJSON_PrintUnformatted(doc);
  if (text) write(std::string(text) + "\n");
  cJSON_free(text);
  flush();
}

void Output::text(const std::string &s) { write(s + "\n"); }

void Output::flush() {
  std::lock_guard<std::mutex> g(mu_);
  fflush(stream_);
}

cJSON *AddText(cJSON *obj, const char *name, const std::string &value) {
  return cJSON_AddStringToObject(obj, name, value.c_str());
}

std::string CellText(const cJSON *v) {
  if (!v || cJSON_IsNull(v)) return "";
  if (cJSON_IsString(v)) return v->valuestring ? v->valuestring : "";
  char *text = cJSON_PrintUnformatted(v);
  std::string s = text ? text : "";
  cJSON_free(text);
  return s;
}

void PrintBody(Output &out, const cJSON *body) {
  if (cJSON_IsObject(body)) {
    Pairs p;
    for (const cJSON *m = body->child; m; m = m->next) p.emplace_back(m->string, CellText(m));
    out.pairs(p);
    return;
  }
  if (!cJSON_IsArray(body)) {
    if (body && !cJSON_IsNull(body)) out.text(CellText(body));
    return;
  }
  bool objects = body->child != nullptr;
  for (const cJSON *e = body->child; e; e = e->next) objects = objects && cJSON_IsObject(e);
  if (!objects) {
    for (const cJSON *e = body->child; e; e = e->next) out.text(CellText(e));
    return;
  }
  Table t;
  for (const cJSON *e = body->child; e; e = e->next)
    for (const cJSON *m = e->child; m; m = m->next)
      if (std::find(t.headings.begin(), t.headings.end(), m->string) == t.headings.end())
        t.headings.emplace_back(m->string);
  for (const cJSON *e = body->child; e; e = e->next) {
    std::vector<std::string> row;
    for (const auto &name : t.headings)
      row.push_back(CellText(cJSON_GetObjectItemCaseSensitive(e, name.c_str())));
    t.add(std::move(row));
  }
  out.table(t);
}

}  // namespace ttuctl
