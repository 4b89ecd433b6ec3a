/*
 * Fetches a URL on a worker thread. Get accepts only a valid http or https address, hands
 * RunTransfer to WaitForWorker together with a cancel token, and turns the transfer's error text
 * into an exception. RunTransfer drives one QNetworkReply in its own event loop. It aborts the
 * reply on the deadline, on the cancel token (read every 10 ms), or once more than kMaxReplySize
 * bytes are waiting, and records which of these ended it.
 */
#include "manager/webrequest.h"

#include "manager/weblinks.h"
#include "support/productinfo.h"
#include "support/workerwait.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

namespace {

constexpr std::chrono::milliseconds kCancelCheck{10};

// What the transfer thread hands back once it has ended.
struct TTransfer {
  std::string body;
  std::string error;  // empty on success
};

// Whole seconds print as seconds and other spans in milliseconds: 15000 ms gives "15 seconds", and
// 1500 ms gives "1500 ms".
std::string TimeoutText(const QUrl& url, std::chrono::milliseconds timeout) {
  const std::string span = timeout.count() % 1000 == 0
                               ? std::to_string(timeout.count() / 1000) + " seconds"
                               : std::to_string(timeout.count()) + " ms";
  return "No answer from " + url.host().toStdString() + " within " + span;
}

// Runs on the transfer thread, with an event loop of its own.
TTransfer RunTransfer(const QUrl& url, std::chrono::milliseconds timeout,
                      const TCancelToken& cancel) {
  QNetworkAccessManager network;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QString::fromStdString("Checkwell/" + ProgramVersionText()));
  QNetworkReply* reply = network.get(request);
  // The guard is declared after network, so it deletes the reply before the access manager is
  // destroyed.
  const auto release = qScopeGuard([reply] { delete reply; });

  QEventLoop loop;
  bool timedOut = false;
  bool tooLarge = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QTimer cancelCheck;
  QObject::connect(&cancelCheck, &QTimer::timeout, &loop, [&] {
    if (cancel.Cancelled()) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    // Nothing is read until the loop ends, so bytesAvailable is the whole reply so far. Past
    // 1048576 bytes the transfer is aborted.
    if (static_cast<std::size_t>(reply->bytesAvailable()) > TWebRequest::kMaxReplySize) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  deadline.start(timeout);
  cancelCheck.start(kCancelCheck);
  // Entering the loop for a reply that has already finished would mean waiting for a finished
  // signal that has already been sent.
  if (!reply->isFinished()) loop.exec();

  TTransfer transfer;
  // The flags are tested before reply->error() because each abort also leaves an error on the
  // reply; this order picks the reason that is reported.
  if (timedOut) {
    transfer.error = TimeoutText(url, timeout);
  } else if (tooLarge) {
    transfer.error =
        "The reply is larger than " + std::to_string(TWebRequest::kMaxReplySize / 1024) + " KiB";
  } else if (reply->error() != QNetworkReply::NoError) {
    transfer.error = reply->errorString().toStdString();
    if (transfer.error.empty()) transfer.error = "The request failed";
  } else {
    transfer.body = reply->readAll().toStdString();
  }
  return transfer;
}

}  // namespace

std::string TWebRequest::Get(const std::string& url, const TStopPoll& poll) const {
  const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
  if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https"))
    throw std::runtime_error("Not a web address: " + url);

  TCancelToken cancel;
  TTransfer transfer;
  const std::chrono::milliseconds timeout = timeout_;
  // A false answer means poll asked to stop, so whatever the transfer produced is dropped and the
  // caller gets the cancellation instead.
  if (!WaitForWorker([&] { transfer = RunTransfer(target, timeout, cancel); }, poll, cancel))
    throw EWebRequestCancelled();
  if (!transfer.error.empty()) throw std::runtime_error(transfer.error);
  return std::move(transfer.body);
}
