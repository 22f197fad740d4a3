// The native analytics transport opens libcurl on its first request: a
// launch loads neither it nor the libraries it brings.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include "LoopbackServer.h"
#include "game/services/AnalyticsTransport.h"

namespace updraft::game {
namespace {

bool CurlLoaded() { return dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

// Each case in a process of its own (the test program started again), so
// that no earlier test has loaded the library yet.
TEST(CurlTransportDeathTest, LibcurlIsOpenedOnTheFirstRequestOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (CurlLoaded()) _exit(1);
        auto transport = CreateDefaultTransport();
        if (CurlLoaded()) _exit(2);
        testing::LoopbackServer server(
            [](int, const std::string& body) { return testing::LoopbackServer::Answer{200, body}; });
        HttpResponse r = transport->PostJson(server.url(), "{\"n\":1}", 60000);
        if (r.status != 200 || r.body != "{\"n\":1}" || !r.error.empty()) _exit(3);
        _exit(CurlLoaded() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "")
      << "1: loaded at launch, 2: by making the transport, 3: the request failed, 4: not by the request";
}

}  // namespace
}  // namespace updraft::game
