#pragma once
// The notification toasts as the client core sees them: a toast's data (TNotiData) and the stack
// that shows it (NotificationStack().New). The window layer installs the stack of toast windows;
// until then, and headless, a recorder keeps the latest toasts and logs each one.
// User-interface thread only.

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/broker/open_api_types.h"

struct TNotiData {
  static TNotiData Create(std::string stockCode, std::string stockName,
                          OpenApi::Types::TOrderType orderType, std::string titleText,
                          std::string detailText1, std::string detailText2,
                          std::string detailText3) {
    return {std::move(stockCode), std::move(stockName), orderType, std::move(titleText),
            std::move(detailText1), std::move(detailText2), std::move(detailText3)};
  }

  std::string StockCode;
  std::string StockName;
  OpenApi::Types::TOrderType OrderType = OpenApi::Types::TOrderType::otNone;
  std::string TitleText;
  std::string DetailText1;
  std::string DetailText2;
  std::string DetailText3;
};

class INotificationStack {
 public:
  virtual ~INotificationStack() = default;
  // Shows a toast of the data.
  virtual void New(const TNotiData& notiData) = 0;
};

// Keeps the last kMaxKept toasts and logs each under the tag "Noti".
class TRecordedNotifications final : public INotificationStack {
 public:
  static constexpr size_t kMaxKept = 100;

  void New(const TNotiData& notiData) override;
  std::vector<TNotiData> Items() const { return {FItems.begin(), FItems.end()}; }
  void Clear() { FItems.clear(); }

 private:
  std::deque<TNotiData> FItems;
};

// The installed stack, or the process-wide recorder.
INotificationStack& NotificationStack();
// Installs `stack`; nullptr restores the recorder.
void SetNotificationStack(std::shared_ptr<INotificationStack> stack);
