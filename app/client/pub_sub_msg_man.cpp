/*
 * Keeps one message manager per topic name in a map, so callers that pass the same text share the
 * same manager and other names stay apart.
 */
#include "app/client/pub_sub_msg_man.h"

#include "platform/singletons.h"

TPubSubMsgMan::~TPubSubMsgMan() = default;

TMessageManagerEx& TPubSubMsgMan::PubSubMsg(const std::string& channel) {
  auto it = FDic.find(channel);
  if (it == FDic.end()) it = FDic.emplace(channel, std::make_unique<TMessageManagerEx>()).first;
  return *it->second;
}

// The base class and its map are built before these initialisers run, so PubSubMsg can be called
// here. The pointers stay valid because the map owns the managers through unique_ptr and has no
// removal.
TPubSubMsgManEx::TPubSubMsgManEx()
    : FLogin(&PubSubMsg("login")),
      FLoginRemote(&PubSubMsg("loginRemote")),
      FBalance(&PubSubMsg("balance")),
      FSignalCheck(&PubSubMsg("sc")),
      FHogaVSTRefresh(&PubSubMsg("HogaVSTRefresh")),
      FMarketStatus(&PubSubMsg("MarketStatus")),
      FLoginBrowserHelper(&PubSubMsg("LoginBH")),
      FWeb2App(&PubSubMsg("Web2App")),
      FApp2Web(&PubSubMsg("App2Web")),
      FAccount(&PubSubMsg("Account")),
      FGeneral(&PubSubMsg("General")) {}

TMessageManagerEx& TPubSubMsgManEx::Stock(std::string_view stockCode) {
  return PubSubMsg("stock|" + std::string(stockCode));
}

TMessageManagerEx& TPubSubMsgManEx::ActiveOrders(std::string_view stockCode) {
  return PubSubMsg("activeorders|" + std::string(stockCode));
}

TPubSubMsgManEx& PubSubMsgManEx() { return platform::Singleton<TPubSubMsgManEx>::Instance(); }
