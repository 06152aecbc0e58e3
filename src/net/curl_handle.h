#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <memory>

namespace net {

// The user agent every request of both programs sends.
inline constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; Clever Internet Suite)";

enum class TransferKind {
    Post,     // service posts: a total time-out
    Download, // book and installer files: a low-speed limit instead of a total time-out
};

struct CurlHandleDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

// Call once from main() before any thread starts.
void globalInit();

// The one place that configures a curl handle: https only (also for redirects), TLS checks on,
// the extra CA of MIRAVESTA_CA_FILE trusted beside the system's, time-outs by kind.
CurlHandle makeCurlHandle(const QByteArray& url, TransferKind kind);

// Time-outs, exposed so tests and the downloader agree with the handle. A download slower than
// lowSpeedBytesPerSecond for lowSpeedSeconds fails: a trickling server must not hold the
// download window (and every other book request) forever. Tests lower the floor's time.
struct Timeouts {
    long connectSeconds = 15;
    long postTotalSeconds = 30;
    long lowSpeedBytesPerSecond = 1024;
    long lowSpeedSeconds = 60;
};
Timeouts& timeouts();

} // namespace net
