#pragma once
// Named in-process topics: each topic is a message manager of its own, so a message sent on one
// topic reaches only that topic's subscribers, synchronously on the sending thread like the
// default manager. TPubSubMsgMan makes topics by name on demand; TPubSubMsgManEx
// (PubSubMsgManEx()) makes the fixed topics at construction and names the per-stock ones.
// User-interface thread; a subscriber unsubscribes before it is freed.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/message_manager.h"

// One topic.
class TMessageManagerEx : public platform::TMessageManager {};

class TPubSubMsgMan {
 public:
  TPubSubMsgMan() = default;
  virtual ~TPubSubMsgMan();
  TPubSubMsgMan(const TPubSubMsgMan&) = delete;
  TPubSubMsgMan& operator=(const TPubSubMsgMan&) = delete;

  // The topic of that name (case-sensitive), made on the first request.
  TMessageManagerEx& PubSubMsg(const std::string& channel);

 private:
  std::map<std::string, std::unique_ptr<TMessageManagerEx>, std::less<>> FDic;
};

class TPubSubMsgManEx : public TPubSubMsgMan {
 public:
  TPubSubMsgManEx();

  TMessageManagerEx& Login() { return *FLogin; }
  TMessageManagerEx& LoginRemote() { return *FLoginRemote; }
  TMessageManagerEx& Balance() { return *FBalance; }
  TMessageManagerEx& SignalCheck() { return *FSignalCheck; }
  TMessageManagerEx& HogaVSTRefresh() { return *FHogaVSTRefresh; }
  TMessageManagerEx& MarketStatus() { return *FMarketStatus; }
  TMessageManagerEx& LoginBrowserHelper() { return *FLoginBrowserHelper; }
  // The embedded pages' calls into the program (TMsgWeb2App) and back (TMsgApp2Web).
  TMessageManagerEx& Web2App() { return *FWeb2App; }
  TMessageManagerEx& App2Web() { return *FApp2Web; }
  TMessageManagerEx& Account() { return *FAccount; }
  TMessageManagerEx& General() { return *FGeneral; }

  // "stock|<code>" and "activeorders|<code>".
  TMessageManagerEx& Stock(std::string_view stockCode);
  TMessageManagerEx& ActiveOrders(std::string_view stockCode);

 private:
  TMessageManagerEx* FLogin;
  TMessageManagerEx* FLoginRemote;
  TMessageManagerEx* FBalance;
  TMessageManagerEx* FSignalCheck;
  TMessageManagerEx* FHogaVSTRefresh;
  TMessageManagerEx* FMarketStatus;
  TMessageManagerEx* FLoginBrowserHelper;
  TMessageManagerEx* FWeb2App;
  TMessageManagerEx* FApp2Web;
  TMessageManagerEx* FAccount;
  TMessageManagerEx* FGeneral;
};

// The process-wide topics, made on first use.
TPubSubMsgManEx& PubSubMsgManEx();
