/*
 * Funnels three triggers, a change to the advertisement list, the hourly timer and the switch to
 * active, into Execute, which posts one message per call. Being active governs only the timer: the
 * list subscriptions are made in the constructor and announce while the core is inactive too. The
 * message is built without arguments; image addresses and links are looked up by id.
 */
#include "app/client/pc_ad_core.h"

#include "app/client/client_messages.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/sys_utils.h"
#include "platform/singletons.h"
#include "platform/thread_check.h"

namespace {

using Data::Items::kPcAdDataId;
using Data::Items::PcAdItems;

}  // namespace

TPcAdCore::TPcAdCore(platform::MessageLoop* loop)
    : FLoop(loop != nullptr ? loop : platform::MessageLoop::Current()), FTimer(FLoop) {
  FTimer.SetEnabled(false);
  FTimer.SetInterval(kRefreshIntervalMs);
  FTimer.SetOnTimer([this] { Execute(); });
  FSubscriptions.Add<TMsgCustomItemChange>(
      [this](const void*, const TMsgCustomItemChange& message) {
        if (message.DataId != kPcAdDataId) return;
        // Change types other than add and update announce nothing.
        if (message.ChangeType == TItemChangeType::icAdd ||
            message.ChangeType == TItemChangeType::icUpdate) {
          Execute();
        }
      });
  FSubscriptions.Add<TMsgCustomItemsLoaded>(
      [this](const void*, const TMsgCustomItemsLoaded& message) {
        if (message.Value() == kPcAdDataId) Execute();
      });
}

TPcAdCore::~TPcAdCore() = default;

void TPcAdCore::Execute() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FLoop == nullptr) return;
  // The weak binding is what makes capturing the raw pointer workable: the task does nothing once
  // the core is destroyed. Stop does not withdraw a task already posted, so its message can still
  // arrive afterwards.
  FLoop->Post(FWeak.Bind([sender = this] {
    platform::TMessageManager::DefaultManager().SendMessage(sender, TMsgPcAdImagesLoaded());
  }));
}

void TPcAdCore::Start() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FActive) return;
  FActive = true;
  FTimer.SetEnabled(true);
  // Announces at once, since the first timer tick is an hour away.
  Execute();
}

void TPcAdCore::Stop() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (!FActive) return;
  FActive = false;
  FTimer.SetEnabled(false);
}

void TPcAdCore::SetActive(bool value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (value == FActive) return;
  if (value) {
    Start();
  } else {
    Stop();
  }
}

std::string TPcAdCore::GetImgURL(const std::string& id) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const auto item = PcAdItems().Item(id);
  return item ? item->Data().ImageURL : std::string();
}

std::string TPcAdCore::GetLink(const std::string& id) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const auto item = PcAdItems().Item(id);
  return item ? item->Data().Link : std::string();
}

void TPcAdCore::OpenAdUrl(const std::string& id) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const std::string link = GetLink(id);
  // An unknown id and an item without a link both come back empty, so neither starts anything.
  if (!link.empty()) RunProgram(link);
}

TPcAdCore& PcAdCore() { return platform::Singleton<TPcAdCore>::Instance(); }
