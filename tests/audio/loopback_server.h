// A tiny HTTP server on 127.0.0.1 for the stream tests: each path maps to a
// reply (headers + body), sent with ICY metadata blocks when asked; the path
// "/silent" accepts and never answers.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kt {

struct Reply {
    std::string statusLine = "HTTP/1.0 200 OK";
    std::vector<std::string> headers;
    std::string body;
    int metaInterval = 0; // > 0: ICY metadata after every this many body bytes
    // Metadata text for block n (0-based); empty = an empty block.
    std::function<std::string(int block)> metadata;
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    void route(const std::string& path, Reply reply);

private:
    void acceptLoop();
    void serve(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> quit_{false};
    std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::vector<int> clients_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

} // namespace kt
