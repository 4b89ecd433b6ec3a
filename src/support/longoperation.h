#pragma once

#include "support/canceltoken.h"

#include <QObject>

#include <functional>
#include <vector>

// The long work of one window, one operation at a time. Operations nest: a command
// that runs another as part of it (a run that ends with marking) stays one
// operation for the window. While one runs, Running() is true and the window keeps
// every input that could start work or add, remove, re-sort or re-filter rows
// switched off (it follows RunningChanged), so the events a frame processes never
// start a command inside another one. What must wait for the window to be idle
// (saving on close, a hand-back from another window) is queued with WhenIdle.
class TOperationGate : public QObject {
  Q_OBJECT

 public:
  explicit TOperationGate(QObject* parent = nullptr) : QObject(parent) {}

  bool Running() const { return depth_ > 0; }
  // Stop for the running operation; cleared when the next outermost one starts.
  TCancelToken& Cancel() { return cancel_; }
  const TCancelToken& Cancel() const { return cancel_; }
  // Runs work at once when no operation runs, else right after the outermost one
  // has ended, in the order queued.
  void WhenIdle(std::function<void()> work);

 signals:
  // The outermost operation started (true) or ended (false).
  void RunningChanged(bool running);

 private:
  friend class TLongOperation;
  void Enter();
  void Leave();

  int depth_ = 0;
  TCancelToken cancel_;
  std::vector<std::function<void()>> idle_;
};

// One operation of a gate, for the scope it lives in.
class TLongOperation {
 public:
  explicit TLongOperation(TOperationGate& gate) : gate_(gate) { gate_.Enter(); }
  ~TLongOperation() { gate_.Leave(); }
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;

 private:
  TOperationGate& gate_;
};
