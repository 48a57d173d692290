#include "update/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>

#include "files/loaded.hpp"

namespace update::http {
namespace {

// The HTTPS client is loaded on the first request, so that the commands that
// never make one do not map it and its many dependencies. Its soname has been
// 4 since 2006.
constexpr const char* LIBRARY = "libcurl.so.4";

// The C entry points used, looked up once in the loaded library.
struct Api {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_free) free = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_strerror) multi_strerror = nullptr;
};

using files::loaded::find;

bool bind(void* lib, Api& a) {
  const bool all = find(lib, "curl_global_init", a.global_init) && find(lib, "curl_easy_init", a.easy_init) &&
                   find(lib, "curl_easy_cleanup", a.easy_cleanup) && find(lib, "curl_easy_setopt", a.easy_setopt) &&
                   find(lib, "curl_easy_perform", a.easy_perform) && find(lib, "curl_easy_getinfo", a.easy_getinfo) &&
                   find(lib, "curl_easy_strerror", a.easy_strerror) && find(lib, "curl_url", a.url) &&
                   find(lib, "curl_url_set", a.url_set) && find(lib, "curl_url_get", a.url_get) &&
                   find(lib, "curl_url_cleanup", a.url_cleanup) && find(lib, "curl_free", a.free) &&
                   find(lib, "curl_multi_init", a.multi_init) && find(lib, "curl_multi_cleanup", a.multi_cleanup) &&
                   find(lib, "curl_multi_add_handle", a.multi_add) &&
                   find(lib, "curl_multi_remove_handle", a.multi_remove) &&
                   find(lib, "curl_multi_perform", a.multi_perform) && find(lib, "curl_multi_poll", a.multi_poll) &&
                   find(lib, "curl_multi_info_read", a.multi_info_read) &&
                   find(lib, "curl_multi_strerror", a.multi_strerror);
  return all && a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

// The loaded and initialised library, or none when it is missing.
const Api* api() { return files::loaded::once<Api>(LIBRARY, bind); }

// The loaded library; get makes sure it is there before anything uses it.
const Api& lib() { return *api(); }

// Redirects followed before giving up.
constexpr long MAX_REDIRECTS = 5;
// An HTTP status counts as a redirect in this range.
constexpr long FIRST_REDIRECT = 300, LAST_REDIRECT = 399;
// Informational answers (100 Continue) come before the real one.
constexpr long FIRST_FINAL = 200;
// The longest wait for the network between two looks at the caller's
// request to stop: a cancel is answered within it.
constexpr int LOOK_MS = 100;

// The host of an address, or the address itself when it can't be read.
std::string host_of(const std::string& url) {
  CURLU* u = lib().url();
  if (u == nullptr) return url;
  std::string out = url;
  char* host = nullptr;
  if (lib().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      lib().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    out = host;
  }
  lib().free(host);
  lib().url_cleanup(u);
  return out;
}

bool loopback(const std::string& url) {
  CURLU* u = lib().url();
  if (u == nullptr) return false;
  bool yes = false;
  if (lib().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (lib().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        lib().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      const std::string_view h = host;
      yes = std::string_view(scheme) == "http" && (h == "127.0.0.1" || h == "[::1]" || h == "::1");
    }
    lib().free(scheme);
    lib().free(host);
  }
  lib().url_cleanup(u);
  return yes;
}

// One request's progress through the answer.
struct Transfer {
  CURL* curl = nullptr;
  Sink* sink = nullptr;
  bool location = false;    // the current header block names a Location
  bool status_told = false;
  std::optional<std::string> stopped;  // the sink's reason
  std::uint64_t received = 0;          // body bytes so far

  bool tell_status() {
    if (status_told) return true;
    status_told = true;
    long code = 0;
    lib().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (sink->on_status) stopped = sink->on_status(code);
    return !stopped;
  }
};

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    t.location = false;
  } else if (starts_with_nocase(line, "location:")) {
    t.location = true;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    lib().easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    const bool followed = code >= FIRST_REDIRECT && code <= LAST_REDIRECT && t.location;
    if (code >= FIRST_FINAL && !followed && !t.tell_status()) return 0;
  }
  return size * n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (!t.tell_status()) return 0;
  t.received += size * n;
  if (t.sink->on_chunk) t.stopped = t.sink->on_chunk(std::span<const char>(data, size * n));
  return t.stopped ? 0 : size * n;
}

struct Easy {
  CURL* c = lib().easy_init();
  ~Easy() {
    if (c != nullptr) lib().easy_cleanup(c);
  }
};

// One easy handle driven by a multi handle, so that the wait for the network
// can be cut short.
struct Multi {
  CURLM* m = lib().multi_init();
  CURL* added = nullptr;
  ~Multi() {
    if (added != nullptr) lib().multi_remove(m, added);
    if (m != nullptr) lib().multi_cleanup(m);
  }
};

// Whether the body moves too slowly: checked over windows of `slow_for`.
struct Pace {
  using Clock = std::chrono::steady_clock;
  Clock::time_point since = Clock::now();
  std::uint64_t bytes_then = 0;

  bool stalled(const Options& o, std::uint64_t received) {
    if (o.slow_for.count() <= 0) return false;
    const auto now = Clock::now();
    if (now - since < o.slow_for) return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(o.slow_for).count();
    const bool slow = received - bytes_then < o.min_rate * static_cast<std::uint64_t>(std::max<long long>(seconds, 1));
    since = now;
    bytes_then = received;
    return slow;
  }
};

std::string stalled_text(CURL* c, const std::string& url, const Options& o) {
  char* effective = nullptr;
  lib().easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  const std::string host = host_of(effective != nullptr ? std::string(effective) : url);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(o.slow_for).count();
  return "the download from " + host + " stalled (less than " + std::to_string(o.min_rate) + " bytes a second for " +
         std::to_string(seconds) + " seconds)";
}

// Runs the request to its end, looking at the caller's request to stop and
// at the pace between waits; the client's result.
CURLcode perform(CURL* c, Transfer& t, const std::string& url, const Options& o) {
  Multi multi;
  if (multi.m == nullptr || lib().multi_add(multi.m, c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  multi.added = c;
  Pace pace;
  for (int running = 1;;) {
    if (lib().multi_perform(multi.m, &running) != CURLM_OK) return CURLE_RECV_ERROR;
    if (t.stopped || running == 0) break;
    if (t.sink->on_wait) t.stopped = t.sink->on_wait();
    if (!t.stopped && pace.stalled(o, t.received)) t.stopped = stalled_text(c, url, o);
    if (t.stopped) return CURLE_ABORTED_BY_CALLBACK;
    lib().multi_poll(multi.m, nullptr, 0, LOOK_MS, nullptr);
  }
  int left = 0;
  while (CURLMsg* msg = lib().multi_info_read(multi.m, &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) return msg->data.result;
  }
  return t.stopped ? CURLE_WRITE_ERROR : CURLE_OK;
}

}  // namespace

void init() { api(); }

std::expected<void, std::string> get(const std::string& url, const Options& options, Sink& sink) {
  if (api() == nullptr) {
    return std::unexpected("the HTTPS client couldn't start: " + std::string(LIBRARY) + " is missing");
  }
  Easy easy;
  if (easy.c == nullptr) return std::unexpected("the HTTPS client couldn't start");
  Transfer t;
  t.curl = easy.c;
  t.sink = &sink;
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = easy.c;
  lib().easy_setopt(c, CURLOPT_URL, url.c_str());
  lib().easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  lib().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib().easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback(url) ? "http,https" : "https");
  lib().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  lib().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib().easy_setopt(c, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  lib().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  lib().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  lib().easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  lib().easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  lib().easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(CHUNK));
  lib().easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  lib().easy_setopt(c, CURLOPT_HEADERDATA, &t);
  lib().easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  lib().easy_setopt(c, CURLOPT_WRITEDATA, &t);
  const CURLcode rc = perform(c, t, url, options);
  if (t.stopped) return std::unexpected(*t.stopped);
  if (rc != CURLE_OK) return std::unexpected(error[0] != '\0' ? std::string(error) : lib().easy_strerror(rc));
  // An answer without a body.
  if (!t.tell_status()) return std::unexpected(*t.stopped);
  return {};
}

std::expected<Answer, std::string> fetch(const std::string& url, const Options& options, std::uint64_t cap) {
  Answer a;
  Sink sink;
  sink.on_status = [&](long status) -> std::optional<std::string> {
    a.status = status;
    return std::nullopt;
  };
  sink.on_chunk = [&](std::span<const char> bytes) -> std::optional<std::string> {
    if (a.body.size() + bytes.size() > cap) return "the answer is larger than " + std::to_string(cap) + " bytes";
    a.body.append(bytes.data(), bytes.size());
    return std::nullopt;
  };
  if (auto r = get(url, options, sink); !r) return std::unexpected(r.error());
  return a;
}

}  // namespace update::http
