// The live page in headless Chromium, driven over WebDriver (chromedriver):
// a value an app reports appears without a reload, a drop fault set from the
// page's form leaves the next request of that service unanswered, and a
// screenshot of the page is kept under the build tree (artefacts/).
// Skipped when chromium or chromedriver is not installed (TTUSIM_CHROMIUM and
// TTUSIM_CHROMEDRIVER name other programs).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <ttuapp/osl.h>

#include "sim_http.h"
#include "wire/json.h"

namespace simtest {
namespace {

using namespace std::chrono;

#ifdef TTUSIM_TEST_BROWSER

// A program named by the environment variable, else found on PATH; "" when neither.
std::string FindProgram(const char *env, std::initializer_list<const char *> names) {
  // A variable that is set decides alone: if it names something not executable the result is "",
  // and PATH is not searched. An empty variable counts as unset.
  if (const char *set = getenv(env); set && *set) return access(set, X_OK) == 0 ? set : "";
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The names are in order of preference: the first is looked for in all directories before the
  // second is tried.
  for (const char *name : names) {
    // With "/usr/bin:/bin", 13 characters long, start takes the values 0 and 9; then it becomes
    // 14, past the size, and the loop ends.
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::string candidate = dirs.substr(start, end - start) + "/" + name;
      // The test end > start skips empty PATH entries, which would otherwise give "/" plus the
      // name.
      if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return "";
}

// The member name under which the WebDriver standard returns an element reference; element() reads
// the id from it.
constexpr const char *kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// A WebDriver session of chromedriver, started for one test.
class Browser {
 public:
  // Brings up the driver, then the HTTP client, then the session, as each needs the one before; a
  // failure throws, with the driver's output in the message.
  Browser(const std::string &chromium, const std::string &driver) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/ttusimchrome.XXXXXX";
    profile_ = mkdtemp(dir);
    const int port = ttutest::FreeLoopbackPort();
    driver_.start(driver, {"--port=" + std::to_string(port)});
    // The driver accepts requests only once it is listening, so the constructor waits for its
    // start message before it connects.
    if (!driver_.waitFor("started successfully", seconds(30)))
      throw std::runtime_error("chromedriver did not start:\n" + driver_.output());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
    // Creating a session starts Chromium and opening a page waits for it to load, so an answer can
    // take far longer than an ordinary local request.
    client_->set_read_timeout(60);

    Json caps(cJSON_CreateObject());
    // Builds {"capabilities":{"alwaysMatch":{...}}}. The inner pointers belong to the tree that
    // caps owns and are not freed separately.
    cJSON *always = cJSON_AddObjectToObject(cJSON_AddObjectToObject(caps.get(), "capabilities"), "alwaysMatch");
    cJSON_AddStringToObject(always, "browserName", "chrome");
    cJSON *options = cJSON_AddObjectToObject(always, "goog:chromeOptions");
    cJSON_AddStringToObject(options, "binary", chromium.c_str());
    cJSON *args = cJSON_AddArrayToObject(options, "args");
    std::vector<std::string> flags{"--headless", "--disable-gpu", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update",
                                   "--disable-sync", "--disable-quic", "--disable-dev-shm-usage",
                                   "--window-size=1400,1500", "--user-data-dir=" + profile_};
    if (geteuid() == 0) flags.push_back("--no-sandbox");  // Chromium refuses root otherwise
    for (const std::string &f : flags) cJSON_AddItemToArray(args, cJSON_CreateString(f.c_str()));
    Json answer = call("POST", "/session", caps.get());
    session_ = Str(cJSON_GetObjectItem(answer.get(), "value"), "sessionId");
    if (session_.empty()) throw std::runtime_error("no WebDriver session:\n" + driver_.output());
  }

  ~Browser() {
    // Ends the session while the driver still runs, so that the driver closes the browser; after
    // that the driver is stopped and the profile directory removed.
    if (!session_.empty()) call("DELETE", "/session/" + session_, nullptr);
    client_.reset();
    driver_.stop(SIGTERM);
    (void)!system(("rm -rf '" + profile_ + "'").c_str());
  }

  void open(const std::string &url) {
    Json body(cJSON_CreateObject());
    cJSON_AddStringToObject(body.get(), "url", url.c_str());
    command("POST", "/url", body.get());
  }

  // Runs a script in the page; its "value" (a copy), null when none.
  Json script(const std::string &code) {
    Json body(cJSON_CreateObject());
    cJSON_AddStringToObject(body.get(), "script", code.c_str());
    // The WebDriver protocol requires args, even when the script takes none.
    cJSON_AddArrayToObject(body.get(), "args");
    Json answer = command("POST", "/execute/sync", body.get());
    // value points into answer, which is freed on return, so the caller gets its own deep copy.
    cJSON *value = cJSON_GetObjectItem(answer.get(), "value");
    return Json(value ? cJSON_Duplicate(value, 1) : nullptr);
  }

  // The text of the element the CSS selector finds, "" when none.
  std::string text(const std::string &selector) {
    // Quoted turns the selector into a string literal, so the double quotes inside it cannot end
    // the script's string early.
    Json v = script("const e = document.querySelector(" + Quoted(selector) +
                    "); return e ? e.textContent : '';");
    return cJSON_IsString(v.get()) ? v->valuestring : "";
  }

  // Waits until the element's text equals want; false after the time-out.
  bool waitText(const std::string &selector, const std::string &want, milliseconds timeout) {
    const auto end = steady_clock::now() + timeout;
    while (steady_clock::now() < end) {
      // Polls through a script about every 100 ms. A missing element reads as "", so waiting for
      // "" also succeeds when the element does not exist.
      if (text(selector) == want) return true;
      std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
  }

  // Looks the element up anew on each call and throws when the selector finds nothing; click does
  // the same.
  void type(const std::string &selector, const std::string &keys) {
    Json body(cJSON_CreateObject());
    cJSON_AddStringToObject(body.get(), "text", keys.c_str());
    command("POST", "/element/" + element(selector) + "/value", body.get());
  }

  void click(const std::string &selector) {
    // The click command takes no parameters, but the protocol still wants a JSON object as the
    // body of a POST.
    Json body(cJSON_CreateObject());
    command("POST", "/element/" + element(selector) + "/click", body.get());
  }

  // The page as PNG bytes.
  std::string screenshot() {
    Json answer = command("GET", "/screenshot", nullptr);
    const std::string b64 = Str(answer.get(), "value");
    // Four base64 characters hold at most three bytes, and one byte is spare: 8 characters give a
    // buffer of 7. The resize below cuts it to the decoded length, or to nothing when decoding
    // fails.
    std::string png(b64.size() / 4 * 3 + 1, '\0');
    const int n = base64_decode(b64.c_str(), static_cast<unsigned>(b64.size()),
                                reinterpret_cast<unsigned char *>(&png[0]));
    png.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return png;
  }

 private:
  static std::string Quoted(const std::string &s) {
    // Printing as JSON adds the quotes and escapes: tr[data-point="Ua"] becomes
    // "tr[data-point=\"Ua\"]".
    Json str(cJSON_CreateString(s.c_str()));
    return ttu::wire::PrintCompact(str.get()).get();
  }

  std::string element(const std::string &selector) {
    Json body(cJSON_CreateObject());
    cJSON_AddStringToObject(body.get(), "using", "css selector");
    cJSON_AddStringToObject(body.get(), "value", selector.c_str());
    Json answer = command("POST", "/element", body.get());
    const std::string id = Str(cJSON_GetObjectItem(answer.get(), "value"), kElementKey);
    if (id.empty()) throw std::runtime_error("no element " + selector);
    return id;
  }

  Json command(const char *method, const std::string &path, const cJSON *body) {
    return call(method, "/session/" + session_ + path, body);
  }

  // Sends one request and returns the parsed answer. A method other than GET or DELETE goes out as
  // POST, and text is used in that case alone.
  Json call(const char *method, const std::string &path, const cJSON *body) {
    const std::string text = body ? ttu::wire::PrintCompact(body).get() : "";
    httplib::Result r = std::string(method) == "GET" ? client_->Get(path)
                        : std::string(method) == "DELETE"
                            ? client_->Delete(path)
                            : client_->Post(path, text, "application/json");
    // A false result means that no HTTP response arrived at all, as after a refused connection or
    // a time-out.
    if (!r) throw std::runtime_error(std::string("WebDriver ") + method + " " + path + ": no answer");
    Json answer(cJSON_ParseWithLength(r->body.data(), r->body.size()));
    // WebDriver reports a failed command with another status and the reason in the body. Throwing
    // here means that callers handle successful answers only.
    if (r->status != 200)
      throw std::runtime_error(std::string("WebDriver ") + method + " " + path + ": " + r->body);
    return answer;
  }

  ttutest::Process driver_;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
  std::string profile_;
};

class SimBrowser : public HttpSimFixture {};

TEST_F(SimBrowser, PageShowsLiveValuesAndSetsFaults) {
  // Both programs are looked up before the simulator starts, so a machine without them skips the
  // test at once.
  const std::string chromium = FindProgram("TTUSIM_CHROMIUM", {"chromium", "chromium-browser"});
  const std::string driver = FindProgram("TTUSIM_CHROMEDRIVER", {"chromedriver"});
  if (chromium.empty() || driver.empty())
    GTEST_SKIP() << "chromium or chromedriver not installed (Debian: apt-get install chromium "
                    "chromium-driver); live page not tested in a browser";
  startHttp();
  Browser browser(chromium, driver);
  browser.open(url_ + "/");
  // The event stream must be open before the first report, so that the values below reach the page
  // live.
  ASSERT_TRUE(browser.waitText("#live", "live", seconds(30))) << "the event stream never opened";
  // A variable on window is lost when the page reloads, so finding it later proves that the same
  // page is still shown.
  browser.script("window.ttusimPageMark = 'kept'; return true;");

  // An app reports a value; the table shows it, then its next value, in place.
  auto report = [&](const char *val, const char *token) {
    peer_->publish("meterApp/dataCenter/JSON/set/request/meter/meter1",
                   std::string(R"({"token":")") + token +
                       R"(","timestamp":"2026-01-01T00:00:00.000+0800","body":[{"name":"Ua","val":")" +
                       val + R"(","quality":"0","timestamp":"2026-01-01T00:00:00.000+0800"}]})");
  };
  const std::string cell = R"(#values tr[data-point="Ua"] td.val)";
  report("230.1", "r1");
  ASSERT_TRUE(browser.waitText(cell, "230.1", seconds(20))) << browser.text("#values");
  // The second value must replace the first in the same cell, which needs an update after the row
  // has been drawn.
  report("231.7", "r2");
  ASSERT_TRUE(browser.waitText(cell, "231.7", seconds(20))) << browser.text("#values");
  // The || null turns an undefined variable into null, so a lost mark fails the string test below.
  Json mark = browser.script("return window.ttusimPageMark || null;");
  EXPECT_TRUE(cJSON_IsString(mark.get()) && std::string(mark->valuestring) == "kept")
      << "the page was reloaded";

  // A drop fault set from the form: the next version request is not answered.
  browser.type("#fault-service", "version");
  browser.click(R"(#fault-mode option[value="drop"])");
  browser.click("#fault-set");
  // The request may be sent only once the table shows the fault; sent earlier, it could still be
  // answered.
  ASSERT_TRUE(browser.waitText(R"(#faults tr[data-service="version"] td.mode)", "drop", seconds(20)))
      << browser.text("#fault-error");
  peer_->request(kVersionReq, "b1");
  // No answer is expected, so a passing run waits out the full 1.5 seconds here.
  EXPECT_FALSE(answer("b1", milliseconds(1500)).topic.size()) << "a dropped request was answered";
  // The trailing space lets a cell selector such as td.received be appended as a descendant of the
  // row.
  const std::string stats = R"(#stats tr[data-service="dataCenter/version"] )";
  // Waits until the dropped request has been counted as received; then an answered count of 0 can
  // be read once without waiting.
  EXPECT_TRUE(browser.waitText(stats + "td.received", "1", seconds(20)));
  EXPECT_EQ(browser.text(stats + "td.answered"), "0");

  // The page as it stands, kept for whoever looks at the test run.
  const std::string png = browser.screenshot();
  ASSERT_GT(png.size(), 1000u);
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The result is ignored because the directory may exist from an earlier run; the size check
  // below shows whether the file was written.
  mkdir(TTUSIM_ARTEFACT_DIR, 0755);
  const std::string path = std::string(TTUSIM_ARTEFACT_DIR) + "/ttusim_page.png";
  // The temporary stream is closed at the end of this statement, so the bytes are written out
  // before stat reads the size.
  std::ofstream(path, std::ios::binary) << png;
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), png.size());
  std::cout << "screenshot: " << path << "\n";

  // Cleared from the page, the service answers again.
  browser.click(R"(#faults tr[data-service="version"] button)");
  // With the one fault removed the table has no text left. Waiting for that ensures that the fault
  // is gone before the next request.
  ASSERT_TRUE(browser.waitText("#faults", "", seconds(20)));
  // A new token keeps a late answer to b1 from passing as the answer to this request.
  peer_->request(kVersionReq, "b2");
  EXPECT_TRUE(answer("b2").topic.size());
}

#else

TEST(SimBrowser, NeedsCppHttplibAndANativeBuild) {
  GTEST_SKIP() << "browser test not built (no cpp-httplib, or a cross build)";
}

#endif

}  // namespace
}  // namespace simtest
