/*
 * Connections are handled one at a time: the server thread reads a request, stores its body, wakes
 * WaitForRequests(), and only then asks the responder and sends the reply. The listener is bound
 * before the constructor returns, so url() can be used at once. The bodies are shared by the
 * server thread and the test, under mutex_.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for tests: takes POSTs on a thread of its
// own, keeps their bodies and answers each with what `answer` returns for it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace updraft::testing {

class LoopbackServer {
 public:
  struct Answer {
    int status;
    std::string body;
  };
  // Gets the request number (from 0) and its body.
  using Responder = std::function<Answer(int, const std::string&)>;

  explicit LoopbackServer(Responder answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, read back below for url(), so test runs do not
    // compete for a fixed one.
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 8);
    // Started in the body, when all members exist: Serve() uses the mutex, condition and bodies
    // declared after thread_.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }
  std::vector<std::string> bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  // Waits until `count` requests have come in (their answers may still be
  // on the way); false if `limit` passed first.
  bool WaitForRequests(size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return bodies_.size() >= count; });
  }

 private:
  void Serve() {
    while (!stop_) {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // Without a Content-Length header the length stays 0 and the body is taken as empty.
      size_t headerEnd = std::string::npos, length = 0;
      while (true) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
          headerEnd += 4;
          auto at = request.find("Content-Length:");
          if (at == std::string::npos) at = request.find("content-length:");
          // 15 is the length of "Content-Length:"; stoul skips the space before the digits.
          if (at != std::string::npos) length = std::stoul(request.substr(at + 15));
        }
        if (headerEnd != std::string::npos && request.size() >= headerEnd + length) break;
      }
      // A connection that ends before its headers do still counts as a request, with an empty
      // body.
      std::string body = headerEnd == std::string::npos ? std::string() : request.substr(headerEnd, length);
      int index;
      {
        // The lock ends before answer_ runs, so a responder may call bodies() without deadlock.
        std::lock_guard lock(mutex_);
        bodies_.push_back(body);
        index = static_cast<int>(bodies_.size()) - 1;
      }
      arrived_.notify_all();
      Answer a = answer_(index, body);
      std::string reply = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Type: application/json\r\n" +
                          "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
      ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  Responder answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> bodies_;
};

}  // namespace updraft::testing
