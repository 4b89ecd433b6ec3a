#pragma once

#include "manager/jobprogress.h"

#include <QWidget>

#include <chrono>

class QLabel;
class QProgressBar;
class TFramePacer;

// The status-bar display of the manager's long jobs: while one runs, a bar of
// bytes done and a line with the figures (set n of m, speed, time left, or the
// SFV files a search found so far); once it ended, what it did, until the next
// job begins. It catches up at the frames of the window's pacer.
class TProgressDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit TProgressDisplay(TFramePacer& pacer, QWidget* parent = nullptr);

  TJobProgress& Job() { return job_; }
  const TJobProgress& Job() const { return job_; }
  // Shows the job's state now.
  void Refresh();
  QString Text() const;
  bool BarShown() const;

 private:
  void FrameDue();
  // The bar at every frame; the figures' line too when text is set.
  void Show(bool text);

  TJobProgress job_;
  QProgressBar* bar_;
  QLabel* text_;
  std::chrono::steady_clock::time_point lastText_{};
};
