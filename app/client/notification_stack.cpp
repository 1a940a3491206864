/*
 * Hands each toast to whichever stack is current: the installed one, or a process-wide recorder
 * while none is set. The choice is made on each NotificationStack() call, so fetch the stack anew
 * rather than keep the reference across SetNotificationStack.
 */
#include "app/client/notification_stack.h"

#include <utility>

#include "app/foundation/my_log.h"

namespace {

constexpr char kNotiLogTag[] = "Noti";

std::shared_ptr<INotificationStack> g_installed;  // user-interface thread

TRecordedNotifications& Recorder() {
  static auto* recorder = new TRecordedNotifications;  // usable until the process ends
  return *recorder;
}

}  // namespace

void TRecordedNotifications::New(const TNotiData& notiData) {
  MyDebug().DebugOutput("NotificationStack.New|%s|%s|%s|%s|%s",
                        {notiData.StockCode, notiData.TitleText, notiData.DetailText1,
                         notiData.DetailText2, notiData.DetailText3},
                        false, true, kNotiLogTag);
  FItems.push_back(notiData);
  // Trimming after the append lets the 101st toast push out the oldest, leaving 100.
  if (FItems.size() > kMaxKept) FItems.pop_front();
}

INotificationStack& NotificationStack() {
  if (g_installed) return *g_installed;
  return Recorder();
}

void SetNotificationStack(std::shared_ptr<INotificationStack> stack) {
  g_installed = std::move(stack);
}
