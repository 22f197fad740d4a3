// The browser build's analytics transport: the page's fetch. A POST leaves
// at once and its answer (status and body, or why there was none: no
// network, a refused address, the time-out) comes back later on the page's
// one thread, into the callback the uploader gave (AnalyticsUploader::Pump).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "game/services/AnalyticsTransport.h"

namespace updraft::game {
namespace {

// Requests waiting for their answers, by number.
std::map<int, std::function<void(HttpResponse)>>& Waiting() {
  static std::map<int, std::function<void(HttpResponse)>> waiting;
  return waiting;
}

// clang-format off
EM_JS(void, js_post_json, (int request, const char* url, const char* body, int timeoutMs), {
  var done = false;
  function answer(status, text, error) {
    if (done) return;
    done = true;
    clearTimeout(timer);
    function heap(s) {
      var size = lengthBytesUTF8(s) + 1, at = _malloc(size);
      stringToUTF8(s, at, size);
      return at;
    }
    Module['_updraft_http_answered'](request, status, heap(text), heap(error));
  }
  var controller = typeof AbortController === 'function' ? new AbortController() : null;
  var timer = setTimeout(function() {
    if (controller) controller.abort();
    answer(0, "", 'no answer in ' + timeoutMs + ' ms');
  }, timeoutMs);
  try {
    var text = UTF8ToString(body);
    fetch(UTF8ToString(url), {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: text,
      // A page being closed still lets a small request finish.
      keepalive: lengthBytesUTF8(text) < 60000,
      signal: controller ? controller.signal : undefined,
    }).then(function(response) {
      return response.text().then(function(text) { answer(response.status, text, ""); });
    }).catch(function(e) {
      answer(0, "", String(e && e.message || e));
    });
  } catch (e) {
    answer(0, "", String(e && e.message || e));
  }
});
// clang-format on

class BrowserTransport : public AnalyticsTransport {
 public:
  // The page cannot wait for an answer: only PostJsonAsync sends.
  HttpResponse PostJson(const std::string&, const std::string&, int) override {
    return HttpResponse{0, "", "the page sends only without waiting"};
  }

  void PostJsonAsync(const std::string& url, const std::string& body, int timeoutMs,
                     std::function<void(HttpResponse)> answered) override {
    static int next = 0;
    const int request = ++next;
    Waiting()[request] = std::move(answered);
    js_post_json(request, url.c_str(), body.c_str(), timeoutMs);
  }
};

}  // namespace

std::unique_ptr<AnalyticsTransport> CreateDefaultTransport() { return std::make_unique<BrowserTransport>(); }

}  // namespace updraft::game

// The page's answer to request `request`; takes the two strings, which the
// page made on the module's heap.
extern "C" EMSCRIPTEN_KEEPALIVE void updraft_http_answered(int request, int status, char* body, char* error) {
  using updraft::game::HttpResponse;
  HttpResponse response{status, body ? body : "", error ? error : ""};
  std::free(body);
  std::free(error);
  auto& waiting = updraft::game::Waiting();
  auto it = waiting.find(request);
  if (it == waiting.end()) return;
  auto answered = std::move(it->second);
  waiting.erase(it);
  if (answered) answered(std::move(response));
}
#endif
