// Named JSON documents of a simulated app, kept in the store.
#include "documents.h"

#include <cstring>

namespace ttusim {

namespace {

// Gives null for text that is not valid JSON, which callers treat like a missing document.
Documents::Doc ParseDoc(std::string_view text) {
  return Documents::Doc(cJSON_ParseWithLength(text.data(), text.size()));
}

// Same JSON type (objects, arrays, texts, numbers; true and false alike).
bool SameKind(const cJSON *a, const cJSON *b) {
  // The mask drops the two boolean bits and flags above the low byte, such as cJSON's reference
  // flag. Booleans are compared separately, so true may replace false.
  const int mask = 0xFF & ~(cJSON_True | cJSON_False);
  const bool boolA = cJSON_IsBool(a), boolB = cJSON_IsBool(b);
  return boolA == boolB && (boolA || (a->type & mask) == (b->type & mask));
}

}  // namespace

Documents::Documents(Store &store, std::string ns, std::vector<Default> defaults)
    : store_(store), ns_(std::move(ns)), defaults_(std::move(defaults)) {
  for (const Default &d : defaults_)
    if (!store_.get(ns_, d.key)) store_.put(ns_, d.key, d.json);
}

bool Documents::known(std::string_view key) const {
  for (const Default &d : defaults_)
    if (key == d.key) return true;
  return false;
}

Documents::Doc Documents::get(std::string_view key) const {
  if (!known(key)) return nullptr;
  // Stored text that no longer parses does not fail the call: the default is parsed instead.
  std::lock_guard<std::mutex> g(mu_);
  std::optional<std::string> text = store_.get(ns_, key);
  Doc doc = text ? ParseDoc(*text) : nullptr;
  if (doc) return doc;
  for (const Default &d : defaults_)
    if (key == d.key) return ParseDoc(d.json);
  return nullptr;
}

// The caller must hold mu_.
bool Documents::putLocked(std::string_view key, const cJSON *doc) {
  char *text = cJSON_PrintUnformatted(doc);
  const bool ok = text && store_.put(ns_, key, text);
  cJSON_free(text);
  return ok;
}

// fn runs with mu_ held, so it must not call back into this object: the mutex is not recursive. It
// edits a parsed copy, so returning false discards whatever it changed.
bool Documents::update(std::string_view key, const std::function<bool(cJSON *doc)> &fn) {
  if (!known(key)) return false;
  std::lock_guard<std::mutex> g(mu_);
  std::optional<std::string> text = store_.get(ns_, key);
  Doc doc = text ? ParseDoc(*text) : nullptr;
  if (!doc) {
    for (const Default &d : defaults_)
      if (key == d.key) doc = ParseDoc(d.json);
  }
  if (!doc || !fn(doc.get())) return false;
  return putLocked(key, doc.get());
}

// Takes ownership of item on every path. Once the list holds it, item is nulled so that the final
// delete does nothing; for an unknown key or a non-list document it is freed there.
void Documents::record(std::string_view key, cJSON *item, int keep) {
  update(key, [&](cJSON *list) {
    if (!cJSON_IsArray(list)) return false;
    cJSON_AddItemToArray(list, item);
    item = nullptr;
    while (cJSON_GetArraySize(list) > keep) cJSON_DeleteItemFromArray(list, 0);
    return true;
  });
  cJSON_Delete(item);  // not taken
}

void Documents::command(const cJSON *cmd, cJSON *ack, std::string *error) {
  const cJSON *set = cJSON_GetObjectItemCaseSensitive(cmd, "set");
  if (set && !cJSON_IsObject(set)) {
    *error = "\"set\" must be an object of documents";
    return;
  }
  // Every entry is checked before the first write, so an unknown key or a wrong type leaves all
  // documents as they were.
  for (const cJSON *m = set ? set->child : nullptr; m; m = m->next) {
    Doc current = get(m->string);
    if (!current) {
      *error = std::string("unknown document \"") + m->string + "\"";
      return;
    }
    if (!SameKind(current.get(), m)) {
      *error = std::string("document \"") + m->string + "\" keeps its JSON type";
      return;
    }
  }
  for (const cJSON *m = set ? set->child : nullptr; m; m = m->next) {
    // Locked per document and released before the state loop, because get() takes mu_ itself.
    std::lock_guard<std::mutex> g(mu_);
    putLocked(m->string, m);
  }
  cJSON *state = cJSON_AddObjectToObject(ack, "state");
  for (const Default &d : defaults_) {
    Doc doc = get(d.key);
    if (doc) cJSON_AddItemToObject(state, d.key, doc.release());
  }
}

}  // namespace ttusim
