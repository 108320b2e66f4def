// version, model and device: the data center's version, its models, and
// device registration with the register listing.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <memory>
#include <sstream>

#include <ttuapp/dbc.h>

#include "registry.h"

namespace ttuctl {

namespace {

// A float of a record as its shortest text ("0.1", not 0.100000001).
std::string Number(float v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

void ModelGet(Session &s, Args &a) {
  const std::string name = a.take("NAME");
  a.done();
  if (name.size() > 63) throw UsageError{"NAME is longer than 63 characters"};
  s.dataCenter();
  TDbcModelV2 m{};
  const int rc = DBC_get_model_v2(name.c_str(), &m, s.timeout());
  std::unique_ptr<TDbcModelV2, int (*)(TDbcModelV2 *)> release(&m, DBC_free_model_v2);
  s.check(rc, "model get " + name);
  if (Field(m.szModel).empty() && m.nCount == 0)
    throw Failure{kExitRefused, "model get " + name + ": dataCenter has no model " + name};

  Output &out = s.out();
  if (out.json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "model", Field(m.szModel));
    cJSON *items = cJSON_AddArrayToObject(doc.get(), "points");
    for (int i = 0; i < m.nCount; ++i) {
      const TDbcModelItem &it = m.pItems[i];
      cJSON *o = cJSON_CreateObject();
      AddText(o, "name", Field(it.szName));
      AddText(o, "type", Field(it.szType));
      AddText(o, "unit", Field(it.szUnit));
      cJSON_AddNumberToObject(o, "deadzone", strtod(Number(it.fDeadzone).c_str(), nullptr));
      cJSON_AddNumberToObject(o, "ratio", strtod(Number(it.fRatio).c_str(), nullptr));
      cJSON_AddBoolToObject(o, "isReport", it.bIsReport != 0);
      AddText(o, "userdefine", Field(it.szUserDefine));
      AddText(o, "desc", Field(it.szDesc));
      cJSON_AddItemToArray(items, o);
    }
    out.document(doc.get());
    return;
  }
  Table t{{"name", "type", "unit", "deadzone", "ratio", "report", "desc"}, {}};
  for (int i = 0; i < m.nCount; ++i) {
    const TDbcModelItem &it = m.pItems[i];
    t.add({Field(it.szName), Field(it.szType), Field(it.szUnit),
           Number(it.fDeadzone), Number(it.fRatio),
           it.bIsReport ? "yes" : "no", Field(it.szDesc)});
  }
  out.table(t);
}

// The file is read and checked here so that a file that is no model is a
// usage error, found before anything is sent.
std::string ModelFileName(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw UsageError{"cannot read model file '" + path + "'"};
  // DBC_setmodel_byfile reads files below 2 MiB.
  if (st.st_size >= 2 * 1024 * 1024)
    throw UsageError{"model file '" + path + "' is larger than 2 MiB"};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw UsageError{"cannot read model file '" + path + "'"};
  Json doc(cJSON_Parse(text.str().c_str()));
  const cJSON *model = cJSON_GetObjectItemCaseSensitive(doc.get(), "model");
  if (!cJSON_IsObject(doc.get()) || !cJSON_IsString(model) || !*model->valuestring ||
      !cJSON_IsArray(cJSON_GetObjectItemCaseSensitive(doc.get(), "body")))
    throw UsageError{"model file '" + path +
                     "' is not a JSON object with a text \"model\" and an array \"body\""};
  return model->valuestring;
}

void ModelSet(Session &s, Args &a) {
  const std::string path = a.take("FILE");
  a.done();
  const std::string name = ModelFileName(path);
  s.dataCenter();
  s.check(DBC_setmodel_byfile(path.c_str(), s.timeout()), "model set " + name);
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "model", name);
    AddText(doc.get(), "file", path);
    cJSON_AddBoolToObject(doc.get(), "set", 1);
    s.out().document(doc.get());
  } else {
    s.out().text("model " + name + " set from " + path);
  }
}

void ModelSchema(Session &s, Args &a) {
  a.done();
  s.dataCenter();
  auto schema = std::make_unique<TDbcModelSchema>();
  s.check(DBC_get_modelschema(schema.get(), s.timeout()), "model schema");
  const int n = Clamp(schema->nCount, DBC_MODEL_SCHEMA_MAX);
  if (s.out().json()) {
    Json doc(cJSON_CreateArray());
    for (int i = 0; i < n; ++i)
      cJSON_AddItemToArray(doc.get(), cJSON_CreateString(Field(schema->szName[i]).c_str()));
    s.out().document(doc.get());
    return;
  }
  Table t{{"model"}, {}};
  for (int i = 0; i < n; ++i) t.add({Field(schema->szName[i])});
  s.out().table(t);
}

cJSON *DeviceJson(const RegisteredDevice &d) {
  cJSON *o = cJSON_CreateObject();
  AddText(o, "dev", d.dev);
  AddText(o, "model", d.model);
  AddText(o, "port", d.port);
  AddText(o, "addr", d.addr);
  AddText(o, "desc", d.desc);
  AddText(o, "app", d.app);
  AddText(o, "guid", d.guid);
  AddText(o, "manuID", d.manuId);
  cJSON_AddBoolToObject(o, "isReport", d.isReport);
  return o;
}

void DeviceList(Session &s, Args &a) {
  const std::string model = a.takeOptional();
  a.done();
  s.dataCenter();
  Table t{{"dev", "model", "port", "addr", "desc", "app", "guid"}, {}};
  Json doc(cJSON_CreateArray());
  for (const RegisteredDevice &d : ListDevices(s, "device list")) {
    if (!model.empty() && d.model != model) continue;
    t.add({d.dev, d.model, d.port, d.addr, d.desc, d.app, d.guid});
    cJSON_AddItemToArray(doc.get(), DeviceJson(d));
  }
  if (s.out().json())
    s.out().document(doc.get());
  else
    s.out().table(t);
}

// MODEL PORT ADDR [DESC] into a device record.
TDbcDevInfo DeviceFromArgs(Args &a, bool withDesc) {
  TDbcDevInfo dev;
  memset(&dev, 0, sizeof dev);
  Put(dev.szModel, a.take("MODEL"), "MODEL");
  Put(dev.szPort, a.take("PORT"), "PORT");
  Put(dev.szAddr, a.take("ADDR"), "ADDR");
  if (withDesc) Put(dev.szDesc, a.takeOptional(), "DESC");
  a.done();
  dev.nIsReport = 1;
  return dev;
}

void PrintGuid(Session &s, const TDbcDevInfo &dev, const TDbcGuid &guid) {
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "dev", Field(guid.szDev));
    AddText(doc.get(), "guid", Field(guid.szGuid));
    AddText(doc.get(), "model", Field(dev.szModel));
    AddText(doc.get(), "port", Field(dev.szPort));
    AddText(doc.get(), "addr", Field(dev.szAddr));
    s.out().document(doc.get());
  } else {
    s.out().pairs({{"dev", Field(guid.szDev)}, {"guid", Field(guid.szGuid)}});
  }
}

std::string Describe(const TDbcDevInfo &dev) {
  return Field(dev.szModel) + " " + Field(dev.szPort) + " " + Field(dev.szAddr);
}

TDbcGuid GuidOf(Session &s, const TDbcDevInfo &dev, const std::string &what) {
  TDbcGuid guid;
  memset(&guid, 0, sizeof guid);
  s.check(DBC_get_guid(&dev, &guid, s.timeout()), what);
  if (Field(guid.szDev).empty())
    throw Failure{kExitRefused, what + ": dataCenter has no device " + Describe(dev)};
  return guid;
}

void DeviceRegister(Session &s, Args &a) {
  const TDbcDevInfo dev = DeviceFromArgs(a, true);
  s.dataCenter();
  const std::string what = "device register " + Describe(dev);
  s.check(DBC_set_register(&dev, s.timeout()), what);
  PrintGuid(s, dev, GuidOf(s, dev, what));
}

void DeviceGuid(Session &s, Args &a) {
  const TDbcDevInfo dev = DeviceFromArgs(a, false);
  s.dataCenter();
  PrintGuid(s, dev, GuidOf(s, dev, "device guid " + Describe(dev)));
}

void DeviceUnregister(Session &s, Args &a) {
  const std::string name = a.take("DEV");
  a.done();
  s.dataCenter();
  const RegisteredDevice d = LookUpDevice(s, name, "device unregister " + name);
  TDbcDevInfo dev;
  memset(&dev, 0, sizeof dev);
  Put(dev.szModel, d.model, "model");
  Put(dev.szPort, d.port, "port");
  Put(dev.szAddr, d.addr, "address");
  Put(dev.szDesc, d.desc, "description");
  Put(dev.szManuID, d.manuId, "maker id");
  dev.nIsReport = d.isReport ? 1 : 0;
  s.check(DBC_set_unregister(&dev, s.timeout()), "device unregister " + name);
  if (s.out().json()) {
    Json doc(DeviceJson(d));
    cJSON_AddBoolToObject(doc.get(), "unregistered", 1);
    s.out().document(doc.get());
  } else {
    s.out().text("device " + name + " (" + d.model + " " + d.port + " " + d.addr +
                 ") unregistered");
  }
}

}  // namespace

std::vector<RegisteredDevice> ListDevices(Session &s, const std::string &what) {
  TDbcRegisterV2 reg{};
  const int rc = DBC_get_register_v2(&reg, s.timeout());
  std::unique_ptr<TDbcRegisterV2, int (*)(TDbcRegisterV2 *)> release(&reg, DBC_free_register_v2);
  s.check(rc, what);
  std::vector<RegisteredDevice> list;
  for (int g = 0; g < reg.nCount; ++g) {
    const TDbcRegEntryV2 &e = reg.pEntries[g];
    for (int i = 0; i < e.nCount; ++i) {
      const TDbcRegDev &d = e.pDevs[i];
      RegisteredDevice r;
      r.model = Field(e.szModel);
      r.port = Field(e.szPort);
      r.dev = Field(d.szDev);
      r.addr = Field(d.szAddr);
      r.desc = Field(d.szDesc);
      r.guid = Field(d.szGuid);
      r.app = Field(d.szAppName);
      r.manuId = Field(d.szManuID);
      r.isReport = d.nIsReport != 0;
      list.push_back(std::move(r));
    }
  }
  return list;
}

RegisteredDevice LookUpDevice(Session &s, const std::string &dev, const std::string &what) {
  for (RegisteredDevice &d : ListDevices(s, what + ": register listing"))
    if (d.dev == dev) return d;
  throw Failure{kExitRefused, what + ": dataCenter has no registered device " + dev};
}

void RunVersion(Session &s, Args &a) {
  a.done();
  s.dataCenter();
  TDbcVersion v;
  memset(&v, 0, sizeof v);
  s.check(DBC_get_version(&v, s.timeout()), "version");
  if (s.out().json()) {
    Json doc(cJSON_CreateObject());
    AddText(doc.get(), "version", Field(v.szVersion));
    AddText(doc.get(), "compatible", Field(v.szCompatible));
    AddText(doc.get(), "library", DBC_LIB_VERSION);
    s.out().document(doc.get());
  } else {
    s.out().pairs({{"version", Field(v.szVersion)},
                   {"compatible", Field(v.szCompatible)},
                   {"library", DBC_LIB_VERSION}});
  }
}

void RunModel(Session &s, Args &a) {
  static const Sub subs[] = {{"get", ModelGet}, {"set", ModelSet}, {"schema", ModelSchema}};
  RunSub(subs, std::size(subs), "model operation", s, a);
}

void RunDevice(Session &s, Args &a) {
  static const Sub subs[] = {{"list", DeviceList},
                             {"register", DeviceRegister},
                             {"guid", DeviceGuid},
                             {"unregister", DeviceUnregister}};
  RunSub(subs, std::size(subs), "device operation", s, a);
}

}  // namespace ttuctl
