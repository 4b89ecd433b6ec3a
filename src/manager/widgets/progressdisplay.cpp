#include "manager/widgets/progressdisplay.h"

#include "support/pacer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int kBarWidth = 160;
constexpr int kBarSteps = 1000;
// Figures that change at every frame cannot be read; they change this often.
constexpr std::chrono::milliseconds kTextInterval{250};

}  // namespace

TProgressDisplay::TProgressDisplay(TFramePacer& pacer, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlProgress"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("barProgress"));
  bar_->setFixedWidth(kBarWidth);
  bar_->setTextVisible(false);
  bar_->hide();
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("lblProgress"));
  text_->setTextFormat(Qt::PlainText);
  layout->addWidget(bar_);
  layout->addWidget(text_);
  connect(&pacer, &TFramePacer::FrameDue, this, &TProgressDisplay::FrameDue);
}

void TProgressDisplay::FrameDue() {
  const auto now = std::chrono::steady_clock::now();
  const bool text = !job_.Running() || now - lastText_ >= kTextInterval;
  if (text) lastText_ = now;
  Show(text);
}

void TProgressDisplay::Refresh() {
  Show(true);
}

void TProgressDisplay::Show(bool text) {
  if (!job_.Running()) {
    bar_->hide();
    text_->setText(QString::fromStdString(job_.Outcome()));
    return;
  }
  const TJobProgress::TFigures figures = job_.Figures();
  if (job_.Searching() || figures.Total == 0) {
    bar_->setRange(0, 0);  // busy, no end known
  } else {
    bar_->setRange(0, kBarSteps);
    // QProgressBar::setValue repaints at once, a paint pass of its own besides the
    // frame's; with updates off the bar is painted with the rest of the frame.
    if (const int value = static_cast<int>(figures.Done * kBarSteps / figures.Total);
        value != bar_->value()) {
      bar_->setUpdatesEnabled(false);
      bar_->setValue(value);
      bar_->setUpdatesEnabled(true);
    }
  }
  bar_->show();
  if (text) text_->setText(QString::fromStdString(job_.Text()));
}

QString TProgressDisplay::Text() const {
  return text_->text();
}

bool TProgressDisplay::BarShown() const {
  return !bar_->isHidden();
}
