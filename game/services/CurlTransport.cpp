// The native analytics transport: libcurl, one easy handle a request.
//
// libcurl is opened on the first request, on the uploader's thread, not
// linked: loading it and the thirty-odd libraries it brings (TLS, Kerberos,
// LDAP, SSH...) at every launch took several milliseconds before main, and
// a start sends nothing before its first screens are up.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "game/services/AnalyticsTransport.h"

namespace updraft::game {
namespace {

// The calls this transport makes, from the library opened at run time.
struct CurlLibrary {
  std::string error;  // empty: every call below is there
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

constexpr const char* kCurlLibraryName = "libcurl.so.4";

// Opened once, the first time a request is made (kept open until the
// process ends); a missing library or call is the error of every request.
const CurlLibrary& Curl() {
  static const CurlLibrary library = [] {
    CurlLibrary c;
    void* handle = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      c.error = std::string("cannot open ") + kCurlLibraryName + (why ? std::string(": ") + why : std::string());
      return c;
    }
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
      if (!fn && c.error.empty()) c.error = std::string(kCurlLibraryName) + " has no " + name;
    };
    get(c.globalInit, "curl_global_init");
    get(c.easyInit, "curl_easy_init");
    get(c.easySetopt, "curl_easy_setopt");
    get(c.easyPerform, "curl_easy_perform");
    get(c.easyGetinfo, "curl_easy_getinfo");
    get(c.easyStrerror, "curl_easy_strerror");
    get(c.easyCleanup, "curl_easy_cleanup");
    get(c.slistAppend, "curl_slist_append");
    get(c.slistFreeAll, "curl_slist_free_all");
    if (c.error.empty() && c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "libcurl did not start";
    return c;
  }();
  return library;
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

class CurlTransport : public AnalyticsTransport {
 public:
  HttpResponse PostJson(const std::string& url, const std::string& body, int timeoutMs) override {
    HttpResponse response;
    const CurlLibrary& lib = Curl();
    if (!lib.error.empty()) {
      response.error = lib.error;
      return response;
    }
    CURL* curl = lib.easyInit();
    if (!curl) {
      response.error = "no curl handle";
      return response;
    }
    curl_slist* headers = lib.slistAppend(nullptr, "Content-Type: application/json");
    char errorText[CURL_ERROR_SIZE] = {0};
    lib.easySetopt(curl, CURLOPT_URL, url.c_str());
    lib.easySetopt(curl, CURLOPT_POST, 1L);
    lib.easySetopt(curl, CURLOPT_POSTFIELDS, body.data());
    lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);  // safe off the main thread
    // Only plain web protocols, and no redirects to somewhere else.
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &response.body);
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = lib.easyPerform(curl);
    if (code == CURLE_OK) {
      long status = 0;
      lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      response.status = static_cast<int>(status);
    } else {
      response.error = errorText[0] ? errorText : lib.easyStrerror(code);
    }
    lib.slistFreeAll(headers);
    lib.easyCleanup(curl);
    return response;
  }
};

}  // namespace

std::unique_ptr<AnalyticsTransport> CreateDefaultTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace updraft::game
#endif
