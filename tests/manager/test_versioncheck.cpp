/*
 * Tests ReadVersionReply's reading of the version service's XML and TWebRequest's fetching from a
 * local HTTP server. The reply tests cover element and reply names in any case, the order and
 * layout of the change history, and the error text for every other reply. The request tests go
 * through TServed, which registers four canned routes on a TLocalHttpServer. They fetch with a
 * poll that pumps Qt events and check HTTP errors, oversized bodies, timeouts and cancellation by
 * the poll.
 */
#include "manager/versionreply.h"
#include "manager/webrequest.h"

#include "common/local_http_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Names and answers in any case; versions listed oldest first come out newest first.
TEST(VersionReply, AnswersInAnyCaseAndTheHistoryNewestFirst) {
  // The reply value matches whatever its case.
  EXPECT_TRUE(ReadVersionReply(R"(<LatestVersion reply="AlreadyLatest"/>)").AlreadyLatest);
  const TVersionReply reply = ReadVersionReply(R"(
    <LATESTVERSION reply="NewVersionAvailable" version="1.1" releaseDate="2025-06-01">
      <version number="1.0" releaseDate="2024-01-01"><change>First release</change></version>
      <!-- the site's own remark -->
      <version number="1.1" releaseDate="2025-06-01">
        <change>Faster checks</change><item>Zip archives</item>
      </version>
    </LATESTVERSION>)");
  EXPECT_FALSE(reply.AlreadyLatest);
  EXPECT_EQ(reply.Version, "1.1");
  // Each version is a header line, then one line per change or item child indented by nine spaces
  // and "* ", then a blank line; every line ends in "\r" and the XML comment adds nothing.
  EXPECT_EQ(reply.History,
            "Version 1.1 Release Date 2025-06-01\r"
            "         * Faster checks\r"
            "         * Zip archives\r"
            "\r"
            "Version 1.0 Release Date 2024-01-01\r"
            "         * First release\r"
            "\r");
}

// A reply value that is not known is thrown with its own text; a root other than latestversion, or
// a missing reply attribute, each get a fixed message.
TEST(VersionReply, EveryOtherReplyIsAnErrorWithItsText) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"(<latestversion reply="maintenance"/>)", "maintenance"},
      {R"(<html><body>Service Unavailable</body></html>)",
       "Unknown response to request for version info"},
      {R"(<latestversion version="1.3"/>)", "Reply missing from request for version info"},
  };
  for (const auto& c : cases) {
    try {
      ReadVersionReply(c.text);
      // Reached only when the reply was wrongly accepted.
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  // Text that is not XML fails with the parser's own reason.
  EXPECT_THROW(ReadVersionReply("<latestversion reply="), std::runtime_error);
}

struct TServed {
  TLocalHttpServer server{20s};
  TServed() {
    TLocalHttpServer::TReply latest;
    latest.Body = R"(<latestversion reply="alreadylatest"/>)";
    server.Serve("/latest", latest);
    TLocalHttpServer::TReply broken;
    broken.Status = 500;
    broken.Body = "oops";
    server.Serve("/broken", broken);
    TLocalHttpServer::TReply silent;
    // The silent route gets no answer, so a request to it can only end by timeout or cancellation.
    silent.Silent = true;
    server.Serve("/silent", silent);
    TLocalHttpServer::TReply huge;
    // One byte over kMaxReplySize, so the whole body must be refused.
    huge.Body.assign(TWebRequest::kMaxReplySize + 1, 'x');
    server.Serve("/huge", huge);
    EXPECT_TRUE(server.Start());
  }
  std::string Get(const std::string& path, std::chrono::milliseconds timeout = 5s,
                  const TStopPoll& poll = {}) {
    // Without a poll of its own, the request pumps Qt events and returns false, so it never
    // cancels.
    return TWebRequest(timeout).Get(
        server.URL() + path, poll ? poll : [] {
          QCoreApplication::processEvents();
          return false;
        });
  }
};

TEST(WebRequest, FetchesTheBodyAndReportsEveryFailure) {
  TServed served;
  EXPECT_EQ(served.Get("/latest?appid=checkwell"), R"(<latestversion reply="alreadylatest"/>)");
  EXPECT_EQ(served.server.Requests().front(), "/latest?appid=checkwell");
  // Turns each outcome into text: "cancelled", the exception's message, or "no error".
  const auto failure = [&](const std::string& path, std::chrono::milliseconds timeout) {
    try {
      served.Get(path, timeout);
    } catch (const EWebRequestCancelled&) {
      return std::string("cancelled");
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(failure("/broken", 5s).find("Internal Server Error"), std::string::npos);
  EXPECT_NE(failure("/missing", 5s).find("Not Found"), std::string::npos);
  EXPECT_NE(failure("/huge", 5s).find("larger than"), std::string::npos);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure("/silent", 300ms), "No answer from 127.0.0.1 within 300 ms");
  // The elapsed-time bound shows the 300 ms timeout was honoured rather than the 5 s default.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(WebRequest, AWaitThatIsGivenUpEndsAtOnce) {
  TServed served;
  int polls = 0;
  const auto started = std::chrono::steady_clock::now();
  // The poll asks to stop on its fifth call, long before the 10 s timeout, and the request ends at
  // once.
  EXPECT_THROW(served.Get("/silent", 10s, [&] { return ++polls >= 5; }), EWebRequestCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

}  // namespace
