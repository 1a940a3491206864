#pragma once
// One list of an engine's request queue (waiting, active or done) with a dictionary by key: the
// sequence number in the waiting list, the request id in the others. Adding stamps the request's
// state and time; an engine's list adds its own bookkeeping in Notified and may guard the removal
// notice (NotifyRemoved). User-interface thread only; no locks.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/broker/quorel/engine/request_base.h"
#include "platform/date_time.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Quorel::Engine {

template <class TReq>
class TRequestListCore {
 public:
  using TReqPtr = std::shared_ptr<TReq>;
  using TNotifyEvent = std::function<void(TReq* ARequest, TListNotification AAction)>;

  explicit TRequestListCore(TRequestListType AListType) : FListType(AListType) {}
  // A derived list empties itself in its own destructor, so that its notices still run.
  virtual ~TRequestListCore() = default;
  TRequestListCore(const TRequestListCore&) = delete;
  TRequestListCore& operator=(const TRequestListCore&) = delete;

  TRequestListType ListType() const { return FListType; }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TReqPtr& Items(int AIndex) const { return FItems[AIndex]; }
  const std::vector<TReqPtr>& Items() const { return FItems; }

  void Add(TReqPtr ARequest) { Insert(Count(), std::move(ARequest)); }
  void Insert(int AIndex, TReqPtr ARequest) {
    TAVU_DCHECK_THREAD(FThreadChecker);
    if (!ARequest) return;
    AIndex = std::clamp(AIndex, 0, Count());
    FItems.insert(FItems.begin() + AIndex, ARequest);
    DoListNotify(ARequest, TListNotification::lnAdded);
  }
  bool Remove(TRequestBase* ARequest) {
    TAVU_DCHECK_THREAD(FThreadChecker);
    auto it = FindItem(ARequest);
    if (it == FItems.end()) return false;
    TReqPtr request = *it;
    FItems.erase(it);
    NotifyRemoved(std::move(request));
    return true;
  }
  bool Contains(const TRequestBase* ARequest) const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [ARequest](const TReqPtr& item) { return item.get() == ARequest; });
  }
  void ClearEx() {
    TAVU_DCHECK_THREAD(FThreadChecker);
    while (!FItems.empty()) Remove(FItems.back().get());
    FDic.clear();
    Cleared();
  }

  TReqPtr FindPtr(int AKey) const {
    auto it = FDic.find(AKey);
    return it == FDic.end() ? nullptr : it->second;
  }
  std::string GetDSOId(int AKey) const {
    const TReqPtr request = FindPtr(AKey);
    return request ? request->DSOId() : std::string();
  }
  std::string GetStockCode(int AKey) const {
    const TReqPtr request = FindPtr(AKey);
    return request ? request->StockCode() : std::string();
  }

  TNotifyEvent OnMyNotify;

 protected:
  typename std::vector<TReqPtr>::iterator FindItem(const TRequestBase* ARequest) {
    return std::find_if(FItems.begin(), FItems.end(),
                        [ARequest](const TReqPtr& item) { return item.get() == ARequest; });
  }
  // Takes the request out of the list without the removal notice's own rules.
  TReqPtr TakeOut(const TRequestBase* ARequest) {
    auto it = FindItem(ARequest);
    if (it == FItems.end()) return nullptr;
    TReqPtr request = *it;
    FItems.erase(it);
    return request;
  }

  void DoListNotify(const TReqPtr& ARequest, TListNotification AAction) {
    if (OnMyNotify) OnMyNotify(ARequest.get(), AAction);
    TRequestBase& request = *ARequest;
    if (AAction == TListNotification::lnAdded) {
      switch (FListType) {
        case TRequestListType::rltWaiting:
          request.FStatus = TReqStatus::rsWaiting;
          request.FWaitTimeStamp = platform::Now();
          break;
        case TRequestListType::rltActive:
          request.FActiveTimeStamp = platform::Now();
          request.FStatus = TReqStatus::rsActive;
          break;
        case TRequestListType::rltDone:
          request.FDoneTimeStamp = platform::Now();
          request.FStatus = TReqStatus::rsDone;
          break;
      }
      FDic[KeyOf(request)] = ARequest;
    } else {
      FDic.erase(KeyOf(request));
    }
    Notified(ARequest, AAction);
  }
  virtual void NotifyRemoved(TReqPtr ARequest) {
    DoListNotify(ARequest, TListNotification::lnRemoved);
  }
  // After the list's own bookkeeping of an addition or removal.
  virtual void Notified(const TReqPtr& /*ARequest*/, TListNotification /*AAction*/) {}
  virtual void Cleared() {}

 private:
  int KeyOf(const TRequestBase& ARequest) const {
    return FListType == TRequestListType::rltWaiting ? ARequest.FSeq : ARequest.FReqId;
  }

  std::vector<TReqPtr> FItems;
  std::unordered_map<int, TReqPtr> FDic;
  TRequestListType FListType;
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;
};

}  // namespace OpenApi::Libs::Quorel::Engine
