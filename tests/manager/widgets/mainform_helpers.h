#pragma once

#include "manager/sfvlist.h"
#include "manager/widgets/mainform.h"
#include "support/pacer.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <string>

// The list as "name=status:mark;" per row, in list order.
inline std::string RowsText(const TMainForm& form) {
  std::string text;
  for (int row = 0; row < form.List().RowCount(); ++row)
    text += form.List().Filename(row) + "=" + form.List().Status(row) + ":" +
            form.List().Marked(row) + ";";
  return text;
}

// Every Yield of the window's own loops pumps, and `during` sees each pump.
inline void PumpEveryYield(TMainForm& form, std::function<void()> during) {
  form.Pacer().SetInterval(std::chrono::milliseconds(0));
  form.Pacer().SetEventPump([during = std::move(during)] {
    QCoreApplication::processEvents();
    during();
  });
}
