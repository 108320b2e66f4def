// The live page's HTTP server: routes of the page and the JSON API, fault
// changes, the server-sent event stream, and a clean stop with streams open.
#include "http_server.h"

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "activity.h"
#include "http_page.h"
#include "live.h"
#include "sim_json.h"
#include "snapshot.h"

namespace ttusim {

namespace {

// Serves the live page and its JSON API from a pool of request threads, with one more thread
// running the listening loop. A request first passes the host and origin checks, then goes to a
// fixed route or, failing those, to the first module that knows the view named in the path. Fault
// changes go through Control, and the answer lists the faults read afterwards. Event streams each
// hold a pool thread while they wait on the live feed, so their number is capped below the pool
// size. Stopping sets a flag, wakes those waits and then joins the listening thread.
constexpr size_t kThreads = 16;      // request threads, streams included
constexpr int kMaxStreams = 8;       // event streams open at once
constexpr auto kPing = std::chrono::seconds(1);  // stream keep-alive (finds closed clients)
constexpr size_t kMaxBody = 64 * 1024;
constexpr size_t kEventsShown = 50;

// Only s is lowered, so prefix must be given in lower case. "Application/JSON; charset=utf-8"
// matches "application/json"; a text shorter than the prefix does not match.
bool StartsWithNoCase(const std::string &s, const char *prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool IsLoopbackHost(const std::string &host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// The host part of a Host header ("name:port", "[v6]:port").
std::string HostName(const std::string &header) {
  // "[::1]:8080" has its bracket at index 4, so three characters from index 1 give "::1". Cutting
  // at the first colon, as below, would break an IPv6 address.
  if (!header.empty() && header[0] == '[') return header.substr(1, header.find(']') - 1);
  return header.substr(0, header.find(':'));
}

void SendJson(httplib::Response &res, const cJSON *doc, int status = 200) {
  ttu::wire::JsonText text = ttu::wire::PrintCompact(doc);
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // An empty object is sent when printing fails, so the client still gets valid JSON.
  res.set_content(text ? text.get() : "{}", "application/json");
}

void SendError(httplib::Response &res, int status, const std::string &error) {
  Json doc(cJSON_CreateObject());
  cJSON_AddFalseToObject(doc.get(), "ok");
  cJSON_AddStringToObject(doc.get(), "error", error.c_str());
  SendJson(res, doc.get(), status);
}

ViewQuery QueryOf(const httplib::Request &req) {
  ViewQuery q;
  for (const auto &kv : req.params) q.params.emplace(kv.first, kv.second);
  return q;
}

// One server-sent event: "id", "event" and one "data" line (compact JSON).
void AppendEvent(std::string *out, uint64_t id, const std::string &kind, const std::string &data) {
  // Id 0 leaves the "id" line out, so "hello" and "reset" do not change the last id the browser
  // remembers for reconnecting. The data must be a single line, since a line break would end the
  // field.
  if (id) *out += "id: " + std::to_string(id) + "\n";
  *out += "event: " + kind + "\ndata: " + data + "\n\n";
}

}  // namespace

// Holds what the request threads share. ctx, control and the modules are not owned and must
// outlive the server. The atomics are used across threads; "started" is a plain bool touched only
// by start() and stop(), so those two must not run at the same time.
struct HttpServer::Impl {
  Impl(Context &c, Control &k, std::vector<Module *> m) : ctx(c), control(k), modules(std::move(m)) {}

  Context &ctx;
  Control &control;
  std::vector<Module *> modules;
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> finished{false};
  std::atomic<int> streams{0};
  std::string host;
  int port = -1;
  bool started = false;

  void routes();
  bool moduleView(const std::string &name, const httplib::Request &req, cJSON *out) const;
  void setFault(const httplib::Request &req, httplib::Response &res);
  void clearFaults(const httplib::Request &req, httplib::Response &res);
  void stream(const httplib::Request &req, httplib::Response &res);
};

// Asks the modules in their given order, and the first that knows the name fills out; with two
// modules offering the same view, the earlier one answers.
bool HttpServer::Impl::moduleView(const std::string &name, const httplib::Request &req,
                                  cJSON *out) const {
  const ViewQuery q = QueryOf(req);
  for (const Module *m : modules)
    if (m->view(name, q, out)) return true;
  return false;
}

// POST /api/faults: {"rule": "SERVICE:MODE[=ARG][:COUNT]"} as --fault takes
// it, or the members of the control topic's fault command.
void HttpServer::Impl::setFault(const httplib::Request &req, httplib::Response &res) {
  if (!StartsWithNoCase(req.get_header_value("Content-Type"), "application/json"))
    return SendError(res, 415, "the body must be JSON (Content-Type: application/json)");
  Json body = ttu::wire::Parse(req.body);
  // Covers unparsable text as well, since cJSON_IsObject() is false for a null pointer.
  if (!cJSON_IsObject(body.get())) return SendError(res, 400, "the body must be a JSON object");
  Fault f;
  std::string error;
  const cJSON *rule = cJSON_GetObjectItemCaseSensitive(body.get(), "rule");
  // Three cases: a text "rule" is parsed like the command-line form, a "rule" of another kind such
  // as 7 is refused by the comma expression that sets error and yields false, and without "rule"
  // the single members are read.
  const bool ok = rule ? cJSON_IsString(rule) ? ParseFaultRule(rule->valuestring, &f, &error)
                                              : (error = "\"rule\" must be a text", false)
                       : FaultFromJson(body.get(), &f, &error);
  if (!ok) return SendError(res, 400, error);
  control.setFault(f);
  Json doc(cJSON_CreateObject());
  cJSON_AddTrueToObject(doc.get(), "ok");
  cJSON_AddItemToObject(doc.get(), "fault", FaultJson(f));
  FaultsDocument(ctx.faults, doc.get());
  SendJson(res, doc.get());
}

// DELETE /api/faults[?service=S]: clears the fault of S, or every fault.
void HttpServer::Impl::clearFaults(const httplib::Request &req, httplib::Response &res) {
  if (req.has_param("service")) {
    const std::string service = req.get_param_value("service");
    // An empty "service=" is refused here and not taken as a request to clear every fault.
    if (service.empty()) return SendError(res, 400, "missing service");
    Fault none;
    none.service = service;
    control.setFault(none);
  } else {
    control.clearFaults();
  }
  Json doc(cJSON_CreateObject());
  cJSON_AddTrueToObject(doc.get(), "ok");
  FaultsDocument(ctx.faults, doc.get());
  SendJson(res, doc.get());
}

// GET /api/stream: the live feed as server-sent events. The writer waits on
// the feed at most kPing, so a closed client is found by the next write and
// its thread ends; stop() wakes every writer.
void HttpServer::Impl::stream(const httplib::Request &req, httplib::Response &res) {
  // fetch_add returns the count before adding: with 7 streams open the eighth gets in, with 8 the
  // next is refused and takes its own increment back. An admitted stream is counted down by the
  // release callback at the end.
  if (streams.fetch_add(1) >= kMaxStreams) {
    --streams;
    return SendError(res, 503, "too many event streams open");
  }
  // Shared ownership is needed because the provider runs after this method has returned, and is
  // called again for each piece of the stream.
  struct State {
    uint64_t after;
    bool greeted = false;
  };
  auto state = std::make_shared<State>(State{Live().last()});
  // A reconnecting page resumes after the last event it saw, if still kept.
  const std::string lastId = req.get_header_value("Last-Event-ID");
  // Digits only and at most 19 of them, so the number fits in 64 bits without overflow.
  if (!lastId.empty() && lastId.find_first_not_of("0123456789") == std::string::npos &&
      lastId.size() < 20) {
    const uint64_t id = std::strtoull(lastId.c_str(), nullptr, 10);
    // An id above the feed's last one, as a page may send after a restart of the program, is
    // ignored. With last 12, an id of 8 resumes at 9, while 500 leaves the start at 12.
    if (id <= state->after) state->after = id;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, state](size_t, httplib::DataSink &sink) {
        if (stopping) return false;
        std::string out;
        // The first call answers without waiting, so the page learns at once that it is connected.
        // "retry" sets the browser's reconnect delay to 2000 ms.
        if (!state->greeted) {
          state->greeted = true;
          out = "retry: 2000\n";
          AppendEvent(&out, 0, "hello", "{\"seq\":" + std::to_string(state->after) + "}");
        } else {
          std::vector<LiveEvent> events;
          bool missed = false;
          state->after = Live().wait(state->after, kPing, &events, &missed);
          // Checked again because stop() may have ended the wait; returning false ends the stream.
          if (stopping) return false;
          if (missed) AppendEvent(&out, 0, "reset", "{}");
          for (const LiveEvent &e : events) AppendEvent(&out, e.seq, e.kind, e.data);
          // A line starting with a colon is a comment that EventSource ignores; it gives the write
          // that detects a closed client.
          if (out.empty()) out = ": ping\n\n";
        }
        return sink.is_writable() && sink.write(out.data(), out.size());
      },
      [this](bool) { --streams; });
}

// Handlers are tried in the order they are registered, so the pattern for module views must come
// after the fixed GET routes, or it would take "/api/apps" and "/api/stream" for itself.
void HttpServer::Impl::routes() {
  // Requests from a browser are taken only from pages of this server:
  // a loopback server answers only loopback host names (no DNS rebinding),
  // and changes need a same-origin request.
  server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
    if (IsLoopbackHost(host) && req.has_header("Host") &&
        !IsLoopbackHost(HostName(req.get_header_value("Host")))) {
      SendError(res, 403, "host not served");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD" && req.has_header("Origin") &&
        req.get_header_value("Origin") != "http://" + req.get_header_value("Host")) {
      SendError(res, 403, "cross-origin change refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Builds a handler that keeps only the two pointers, so text and type must live as long as the
  // server, as the page arrays and literals do.
  auto asset = [](const char *text, const char *type) {
    return [text, type](const httplib::Request &, httplib::Response &res) {
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("Content-Security-Policy",
                     "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
      res.set_content(text, type);
    };
  };
  server.Get("/", asset(kPageHtml, "text/html; charset=utf-8"));
  server.Get("/page.js", asset(kPageJs, "text/javascript; charset=utf-8"));
  server.Get("/page.css", asset(kPageCss, "text/css; charset=utf-8"));

  server.Get("/api/apps", [](const httplib::Request &, httplib::Response &res) {
    Json doc(cJSON_CreateObject());
    AppsDocument(doc.get());
    SendJson(res, doc.get());
  });
  server.Get("/api/stats", [this](const httplib::Request &, httplib::Response &res) {
    Json doc(cJSON_CreateObject());
    StatsDocument(modules, doc.get());
    cJSON *http = cJSON_AddObjectToObject(doc.get(), "http");
    cJSON_AddNumberToObject(http, "streams", streams.load());
    SendJson(res, doc.get());
  });
  server.Get("/api/faults", [this](const httplib::Request &, httplib::Response &res) {
    Json doc(cJSON_CreateObject());
    FaultsDocument(ctx.faults, doc.get());
    SendJson(res, doc.get());
  });
  server.Post("/api/faults", [this](const httplib::Request &req, httplib::Response &res) {
    setFault(req, res);
  });
  server.Delete("/api/faults", [this](const httplib::Request &req, httplib::Response &res) {
    clearFaults(req, res);
  });
  server.Get("/api/soe", [this](const httplib::Request &req, httplib::Response &res) {
    Json doc(cJSON_CreateObject());
    // The result is ignored on purpose of the page: without such a module the answer still carries
    // the events, and the script treats absent records as an empty list.
    moduleView("soe", req, doc.get());
    AddEvents(doc.get(), kEventsShown);
    SendJson(res, doc.get());
  });
  server.Get("/api/modules", [this](const httplib::Request &, httplib::Response &res) {
    Json doc(cJSON_CreateObject());
    ModulesDocument(modules, doc.get());
    SendJson(res, doc.get());
  });
  server.Get("/api/stream", [this](const httplib::Request &req, httplib::Response &res) {
    stream(req, res);
  });
  // Every other section is a module's view (/api/devices, /api/values, ...).
  server.Get(R"(/api/([A-Za-z0-9_.-]+))", [this](const httplib::Request &req, httplib::Response &res) {
    Json doc(cJSON_CreateObject());
    if (!moduleView(req.matches[1], req, doc.get()))
      return SendError(res, 404, "no view '" + std::string(req.matches[1]) + "'");
    SendJson(res, doc.get());
  });
  server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
    // A body already written by SendError() is kept; only bare errors get one, such as the 404 for
    // "/api/a/b", which the view pattern does not match because of the slash.
    if (req.path.rfind("/api/", 0) == 0 && res.body.empty())
      SendError(res, res.status, res.status == 404 ? "not found" : "request refused");
  });
}

HttpServer::HttpServer(Context &ctx, Control &control, std::vector<Module *> modules)
    : impl_(std::make_unique<Impl>(ctx, control, std::move(modules))) {}

HttpServer::~HttpServer() { stop(); }

// Sets limits and routes first, then binds, and only then enables the feeds and starts the thread,
// so a failed bind is reported to the caller and leaves the feeds untouched.
bool HttpServer::start(const std::string &host, int port, std::string *error) {
  Impl &s = *impl_;
  if (s.started) {
    *error = "already started";
    return false;
  }
  s.host = host;
  // With 16 threads and at most 8 streams, 8 threads remain for ordinary requests.
  s.server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  s.server.set_keep_alive_timeout(1);  // an idle connection holds a thread for a second at most
  s.server.set_read_timeout(5);
  s.server.set_write_timeout(5);
  s.server.set_payload_max_length(kMaxBody);
  s.routes();
  // Port 0 lets the system choose; the chosen port is kept in s.port so that url() can name it.
  const bool bound = port == 0 ? (s.port = s.server.bind_to_any_port(host)) > 0
                               : s.server.bind_to_port(host, s.port = port);
  if (!bound) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  Live().enable();
  SeenApps().enable();
  s.started = true;
  // The thread refers to the Impl on the heap, which stays valid because the destructor calls
  // stop(), and that joins the thread before the Impl is freed.
  s.thread = std::thread([&s] {
    s.server.listen_after_bind();
    // Tells stop() that the loop has ended, even when it ended by itself; waiting for is_running()
    // alone would then never finish.
    s.finished = true;
  });
  return true;
}

std::string HttpServer::url() const {
  const Impl &s = *impl_;
  const bool v6 = s.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + s.host + "]" : s.host) + ":" + std::to_string(s.port) + "/";
}

// Does nothing unless the server was started, so an explicit call followed by the destructor is
// fine.
void HttpServer::stop() {
  Impl &s = *impl_;
  if (!s.started) return;
  s.started = false;
  // Set before the wake-up, so that a writer coming out of its wait sees the flag and ends instead
  // of waiting again.
  s.stopping = true;
  Live().wake();
  // The listening loop may not have begun yet; stopping works once it runs
  // (and may be asked once only).
  while (!s.finished && !s.server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!s.finished) s.server.stop();
  s.thread.join();
}

}  // namespace ttusim
