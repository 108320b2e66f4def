// Data-center services: models and child models. A model that is set is kept
// whole under its name and read back as sent; the name listing comes from the
// same namespace.
#include "datacenter.h"
#include "datacenter_state.h"

namespace ttusim {

namespace {

using namespace dc;

// "body": [names of every model].
bool ListModels(Context &ctx, const Request &, cJSON *answer) {
  cJSON *body = cJSON_AddArrayToObject(answer, "body");
  for (const auto &kv : ctx.store.list(kModels))
    cJSON_AddItemToArray(body, cJSON_CreateString(kv.first.c_str()));
  return true;
}

// The model named by the first element of the request's "body".
const char *RequestedName(const Request &req) {
  const cJSON *first = cJSON_GetArrayItem(Array(req.root, "body"), 0);
  return cJSON_IsString(first) && *first->valuestring ? first->valuestring : nullptr;
}

// "body": [{"model", "body": [items]}], or [] for an unknown model.
bool GetModel(Context &ctx, const Request &req, cJSON *answer) {
  cJSON *body = cJSON_AddArrayToObject(answer, "body");
  const char *name = RequestedName(req);
  if (Json model = name ? Load(ctx.store, kModels, name) : nullptr)
    cJSON_AddItemToArray(body, model.release());
  return true;
}

// Keeps "model" and its item objects; replaces a model of the same name.
bool SetModel(Context &ctx, const Request &req, cJSON *answer) {
  const char *name = Name(req.root, "model");
  const cJSON *items = Array(req.root, "body");
  bool ok = name && items;
  for (const cJSON *e = items ? items->child : nullptr; ok && e; e = e->next)
    ok = cJSON_IsObject(e) && Name(e, "name");
  if (ok) {
    Json model(cJSON_CreateObject());
    cJSON_AddStringToObject(model.get(), "model", name);
    cJSON_AddItemToObject(model.get(), "body", cJSON_Duplicate(items, 1));
    ok = Save(ctx.store, kModels, name, model.get());
  }
  if (!ok) ctx.log.info("model set refused: no \"model\" name or malformed items");
  return Status(answer, ok);
}

bool DeleteModel(Context &ctx, const Request &req, cJSON *answer) {
  const char *name = RequestedName(req);
  return Status(answer, name && ctx.store.erase(kModels, name));
}

bool SetChildModel(Context &ctx, const Request &req, cJSON *answer) {
  const char *name = Name(req.root, "modelname");
  const cJSON *body = Array(req.root, "body");
  bool ok = name && body;
  if (ok) {
    Json child(cJSON_CreateObject());
    cJSON_AddStringToObject(child.get(), "modelname", name);
    cJSON_AddItemToObject(child.get(), "body", cJSON_Duplicate(body, 1));
    ok = Save(ctx.store, kChildModels, name, child.get());
  }
  return Status(answer, ok);
}

bool DeleteChildModel(Context &ctx, const Request &req, cJSON *answer) {
  const char *name = Name(req.root, "modelname");
  return Status(answer, name && ctx.store.erase(kChildModels, name));
}

// Answer words are those the client's handler table listens on.
constexpr Service kRows[] = {
    // name             op        request          resp.op   response         handler
    {"nameModel", "get", "nameModel", "get", "nameModel", ListModels},
    {"getModel", "get", "model", "get", "model", GetModel},
    {"setModel", "set", "model", "set", "model", SetModel},
    {"delModel", "action", "delModel", "action", "delModel", DeleteModel},
    {"childModel", "set", "childModel", "set", "childModel", SetChildModel},
    {"delChildModel", "action", "delChildModel", "action", "delChildModel", DeleteChildModel},
};

}  // namespace

ServiceTable DcModelServices() { return TableOf(kRows); }

}  // namespace ttusim
