// A tiny HTTPS server on 127.0.0.1 for the version-check tests: a throw-away
// self-signed certificate (P-256, IP:127.0.0.1) made with OpenSSL, written as the
// CA bundle the client is told to trust, and one connection served at a time by
// a handler that picks the reply from the request.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace valmoro::update::testing {

// This is a handler's answer to one request. Status and Body go out as given, with a
// Content-Length taken from Body.
struct Reply {
    int Status = 200;
    std::string Body;
    std::string Location;  // a Location header when not empty
    bool Silent = false;   // read the request, then never answer
};

// The constructor makes the certificate and listening socket, then starts the serving thread. The
// destructor wakes that thread through the stop pipe, joins it, then releases the descriptors, the
// context and the temporary directory.
class TlsServer {
public:
    using Handler = std::function<Reply(const std::string& request)>;

    explicit TlsServer(Handler handler) : handler_(std::move(handler)) {
        // A client that gives up mid-reply must not kill the test program.
        std::signal(SIGPIPE, SIG_IGN);
        makeCertificate();
        listen();
        // The pipe must exist before the thread starts, because serve polls its read end from the
        // first wait.
        if (::pipe(stopPipe_) != 0) throw std::runtime_error("pipe");
        thread_ = std::thread([this] { serve(); });
    }

    ~TlsServer() {
        const char byte = 1;
        // The stop byte is never read, so the read end stays readable. Every later wait in
        // waitReadable or waitForStop therefore sees the stop.
        [[maybe_unused]] auto n = ::write(stopPipe_[1], &byte, 1);
        // The join comes before the descriptors are closed and ctx_ is freed, because the thread
        // still uses them until it returns.
        thread_.join();
        ::close(listenFd_);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
        SSL_CTX_free(ctx_);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(dir_, ec);
    }

    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    std::string url(const std::string& path) const {
        // port_ is the port the kernel chose when listen bound to port 0.
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    // makeCertificate writes the self-signed certificate here, and clients are pointed at this
    // file as their CA bundle.
    std::string caFile() const { return (dir_ / "ca.pem").string(); }

    // This returns a copy taken under the lock, because the serving thread appends to requests_
    // concurrently.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void makeCertificate() {
        std::string pattern = (std::filesystem::temp_directory_path() / "valmoro-tls-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the path of the created
        // directory.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = pattern;

        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        // The value 2 means X.509 v3, which the extensions added below require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Validity runs from an hour ago to a day ahead, so a small clock difference does not fail
        // verification.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Setting the issuer to the subject makes the certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        // The IP entry lets a client match the address 127.0.0.1. CA:TRUE lets this certificate
        // act as its own trust anchor in the CA file.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            X509_add_ext(cert, ext, -1);
            // X509_add_ext keeps its own copy, so the local extension is freed.
            X509_EXTENSION_free(ext);
        }
        // Signing comes last, after every field and extension is set.
        X509_sign(cert, key, EVP_sha256());

        std::FILE* f = std::fopen(caFile().c_str(), "w");
        // Only the certificate goes to the file, and the private key stays in memory.
        PEM_write_X509(f, cert);
        std::fclose(f);

        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert);
        SSL_CTX_use_PrivateKey(ctx_, key);
        // The context keeps its own references to the certificate and key, so the local ones are
        // released here.
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void listen() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname then reads back.
        addr.sin_port = 0;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0) {
            throw std::runtime_error("bind/listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }

    // Waits until fd is readable or the server is stopped; false when stopped.
    bool waitReadable(int fd) const {
        // The socket is polled together with the stop pipe, so any blocking wait ends when the
        // destructor writes its byte.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        while (true) {
            // A failed poll, such as one interrupted by a signal, is simply retried.
            if (::poll(fds, 2, -1) < 0) continue;
            // The stop pipe is checked first, so a stop wins even when the socket is also
            // readable.
            if (fds[1].revents != 0) return false;
            if (fds[0].revents != 0) return true;
        }
    }

    void waitForStop() const {
        pollfd fd{stopPipe_[0], POLLIN, 0};
        // This blocks until the stop byte arrives, holding a silent connection open for the rest
        // of the server's life.
        while (::poll(&fd, 1, -1) <= 0) {
        }
    }

    void serve() {
        while (waitReadable(listenFd_)) {
            // A failed accept is skipped and the loop waits again.
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // A client that stalls inside the handshake cannot hold the server
            // (and the test's tear-down) for long.
            timeval limit{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            // Connections are served one at a time, and the next accept waits until this one is
            // closed.
            const bool keepGoing = handle(fd);
            ::close(fd);
            // A stop seen while handling the connection ends the thread.
            if (!keepGoing) return;
        }
    }

    // One connection; false when the server was stopped meanwhile.
    bool handle(int fd) {
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        bool keepGoing = true;
        std::string request;
        // A failed handshake, for example one the client aborts over the certificate, leaves
        // request empty, so nothing is recorded or answered.
        if (SSL_accept(ssl) == 1) {
            char buf[4096];
            // Reading stops at the end of the headers, and any request body is not read.
            while (request.find("\r\n\r\n") == std::string::npos) {
                // Bytes already decrypted inside OpenSSL are invisible to poll on the socket, so
                // they are read without waiting. Otherwise the loop waits for the socket or a
                // stop. The two-second receive limit also bounds each SSL_read.
                if (SSL_pending(ssl) == 0 && !(keepGoing = waitReadable(fd))) break;
                const int n = SSL_read(ssl, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
        }
        // Only a request whose full header block arrived is recorded and answered.
        if (keepGoing && request.find("\r\n\r\n") != std::string::npos) {
            {
                std::lock_guard lock(mutex_);
                // The request is recorded before the handler runs, so tests see it even when the
                // reply is silent.
                requests_.push_back(request);
            }
            const Reply reply = handler_(request);
            if (reply.Silent) {
                // Returning false afterwards ends serve, so the destructor's join can finish.
                waitForStop();
                keepGoing = false;
            } else {
                // The reply uses a fixed reason phrase, X. Connection: close tells the client that
                // no further request is served on this connection.
                std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " X\r\nContent-Length: " +
                                  std::to_string(reply.Body.size()) + "\r\nConnection: close\r\n";
                if (!reply.Location.empty()) out += "Location: " + reply.Location + "\r\n";
                out += "\r\n" + reply.Body;
                // With SIGPIPE ignored, a client that already closed makes SSL_write return an
                // error instead of raising a signal.
                SSL_write(ssl, out.data(), static_cast<int>(out.size()));
                SSL_shutdown(ssl);
            }
        }
        SSL_free(ssl);
        // This clears errors left by a failed handshake or read so they cannot leak into the next
        // connection's OpenSSL calls.
        ERR_clear_error();
        return keepGoing;
    }

    Handler handler_;
    std::filesystem::path dir_;
    SSL_CTX* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    // The serving thread polls index 0, and the destructor writes to index 1.
    int stopPipe_[2] = {-1, -1};
    // The mutex is mutable so the const requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace valmoro::update::testing
