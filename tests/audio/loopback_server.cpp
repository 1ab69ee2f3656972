/*
 * Runs a small HTTP server on the loopback interface whose constructor binds a kernel-chosen port
 * and starts an accept thread, which gives each connection its own worker thread running serve.
 * Workers read one request head, pick a Reply by the request target, and send the status line,
 * headers and body, splitting the body with ICY metadata blocks when the client asked for them and
 * the reply sets an interval. The route table and the client and worker lists are shared under one
 * mutex, and the quit flag is checked by the accept loop and the streaming loops. The destructor
 * stops accepting before it wakes and joins the workers.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kt {

namespace {

// Loops because send may write fewer bytes than asked; MSG_NOSIGNAL makes a peer that has gone
// away show up as a failed send rather than a SIGPIPE that ends the process.
bool SendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        // A zero or negative return stops the loop at once, so a failing socket never spins.
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

LoopbackServer::LoopbackServer() {
    // SO_REUSEADDR lets a port still in TIME_WAIT from an earlier test be bound again.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port zero lets the kernel pick a free port, and getsockname below reads back the one it
    // chose.
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, after listener_ and port_ are set, because acceptLoop reads the
    // listener.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    // Setting quit_ before the shutdown means the accept loop, when woken, sees the flag and
    // leaves.
    quit_.store(true);
    ::shutdown(listener_, SHUT_RDWR);
    // The acceptor is joined before clients_ is walked, so no new client or worker can be added
    // while they are shut down and joined.
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        // Shutting each client socket down wakes workers blocked in recv or send, including those
        // on "/silent", so the joins below return.
        for (int c : clients_)
            ::shutdown(c, SHUT_RDWR);
    }
    for (auto& w : workers_)
        w.join();
    ::close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::route(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
}

void LoopbackServer::acceptLoop() {
    while (!quit_.load()) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms timeout bounds how long a quit request can go unnoticed; a timeout or error
        // just loops back to the flag check.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0)
            continue;
        std::lock_guard lock(mutex_);
        clients_.push_back(c);
        // The fd and its worker are recorded under the mutex that the destructor takes, so it sees
        // every worker started.
        workers_.emplace_back([this, c] { serve(c); });
    }
}

void LoopbackServer::serve(int client) {
    std::string request;
    char buf[2048];
    // Reads until the blank line ending the head, giving up once 65536 bytes have come without
    // one; a closed or failing socket ends the worker without a reply.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        request.append(buf, size_t(n));
    }
    // The target is whatever sits between the first two spaces of the request line, so a proxied
    // request's full address is looked up as is.
    const size_t sp1 = request.find(' ');
    const size_t sp2 = request.find(' ', sp1 + 1);
    const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    // Only these two exact spellings of the header with value 1 turn metadata on.
    const bool wantsMeta = request.find("Icy-MetaData: 1") != std::string::npos ||
                           request.find("icy-metadata: 1") != std::string::npos;
    // This path never replies: it drains whatever the client sends until the client closes or the
    // server quits.
    if (path == "/silent") {
        while (!quit_.load() && ::recv(client, buf, sizeof buf, 0) > 0) {
        }
        return;
    }
    // The reply is copied out under the lock so the send below runs without holding it; an unknown
    // path gets a 404 status with no headers or body.
    Reply r;
    {
        std::lock_guard lock(mutex_);
        auto it = routes_.find(path);
        if (it == routes_.end()) {
            r.statusLine = "HTTP/1.0 404 Not Found";
        } else {
            r = it->second;
        }
    }
    std::string head = r.statusLine + "\r\n";
    for (const auto& h : r.headers)
        head += h + "\r\n";
    // The icy-metaint header is sent only when both sides want metadata, so a reply with an
    // interval still goes out as plain body to a client that did not ask.
    const bool meta = wantsMeta && r.metaInterval > 0;
    if (meta)
        head += "icy-metaint:" + std::to_string(r.metaInterval) + "\r\n";
    head += "\r\n";
    if (!SendAll(client, head.data(), head.size()))
        return;
    if (!meta) {
        SendAll(client, r.body.data(), r.body.size());
    } else {
        size_t at = 0;
        // Each round sends one interval of body and then one metadata block; a shorter last piece
        // ends the loop with no block after it.
        for (int block = 0; at < r.body.size() && !quit_.load(); ++block) {
            const size_t n = std::min(size_t(r.metaInterval), r.body.size() - at);
            if (!SendAll(client, r.body.data() + at, n))
                return;
            at += n;
            if (n < size_t(r.metaInterval))
                break;
            std::string text = r.metadata ? r.metadata(block) : std::string();
            // The length byte counts 16-byte units, rounding up: a 41-byte title gives (41 + 15) /
            // 16 = 3 units, so the byte 3 is sent and then the text padded with zeros to 48 bytes,
            // while an empty text sends a single zero byte.
            const size_t units = (text.size() + 15) / 16;
            text.resize(units * 16, '\0');
            const char lengthByte = char(units);
            if (!SendAll(client, &lengthByte, 1) || !SendAll(client, text.data(), text.size()))
                return;
        }
    }
    ::shutdown(client, SHUT_WR);
}

} // namespace kt
