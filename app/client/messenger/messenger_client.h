#pragma once
// The messenger's websocket client (TMessengerClient, MessengerClient()): its own connection to
// the member websocket of the maker's application server. It logs in, loads the company and
// expert lists into their collections, requests and deletes a channel's messages and puts the
// received lists into the message store, announcing each step with the in-process messages of
// messenger_messages.h. User-interface thread only, like its websocket.
//
// Icon addresses are checked by a HEAD request on a worker thread, never on the user-interface
// thread: until the server has answered, the default icon stands in. Only answers are kept (the
// address itself for 200, the default for another status); a check that got no answer is tried
// again the next time the address is asked for.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/client/member_protocols.h"
#include "app/client/messenger/messenger_types.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/user_level.h"
#include "app/foundation/json_types.h"
#include "platform/message_loop.h"
#include "platform/workers.h"

namespace Protocols {
class TMyWebSocketClient;
}
namespace platform {
template <class Client>
class LoopPoster;
}
struct TWSConnection;

class TMessengerClientBase;
using TMessengerClientLogin =
    std::function<void(const Protocols::TLoginReq& req, const Protocols::TLoginResp& resp)>;
using TMessengerClientConnect = std::function<void(TMessengerClientBase& client)>;
using TMessengerClientDisconnect = std::function<void(TMessengerClientBase& client)>;
using TMessengerNotifyEvent = std::function<void(TMessengerClientBase& sender)>;

class TMessengerClientBase {
 public:
  using TCmdProc = std::function<void(const TWSConnection& connection, const TJsonObject& frame,
                                      const Protocols::TMyWebSocketProtocol& protocol)>;
  using TCmdJAProc =
      std::function<void(const TWSConnection& connection, const TJsonObject& frame,
                         const Protocols::TMyWebSocketProtocol& protocol, int cmd,
                         const TJsonArray& dataJA)>;

  static constexpr int kDuplicateLoginMsgMs = 5000;
  // How far back a channel's message list reaches: five days before today.
  static constexpr int kMsgListHours = 120;
  static constexpr const char* kIconPath = "/TAVU/msg/icons/";

  // The websocket binds to `loop` (or the calling thread's loop). Inactive.
  explicit TMessengerClientBase(platform::MessageLoop* loop = nullptr);
  virtual ~TMessengerClientBase();
  TMessengerClientBase(const TMessengerClientBase&) = delete;
  TMessengerClientBase& operator=(const TMessengerClientBase&) = delete;

  bool Active() const { return FActive; }
  void SetActive(bool value);

  uint16_t ServerPort() const { return FServerPort; }
  void SetServerPort(uint16_t value) { FServerPort = value; }
  const std::string& ServerHost() const { return FServerHost; }
  void SetServerHost(std::string value) { FServerHost = std::move(value); }
  const std::string& ServerWebSocketParameter() const { return FWebSocketParameter; }
  void SetServerWebSocketParameter(std::string value) { FWebSocketParameter = std::move(value); }

  void SetOnLogin(TMessengerClientLogin handler) { FOnLogin = std::move(handler); }
  void SetOnAppTerminate(TMessengerNotifyEvent handler) { FOnAppTerminate = std::move(handler); }
  void SetOnConnect(TMessengerClientConnect handler) { FOnConnect = std::move(handler); }
  void SetOnDisconnect(TMessengerClientDisconnect handler) { FOnDisconnect = std::move(handler); }

  const Protocols::TLoginResp& LoginResp() const { return FLoginResp; }
  const Protocols::TLoginReq& LoginReq() const { return FLoginReq; }
  bool IsConnected() const;
  Protocols::TMyWebSocketClient& WebSocketClient() { return *FWebSocketClient; }

  // ----- Over the last login answer -----
  const std::string& UserId() const { return FLoginResp.UserId; }
  const std::string& MyId() const { return FLoginResp.UserId; }
  const std::string& MyCpId() const { return FLoginResp.CpId; }
  const std::string& MyCpName() const { return FLoginResp.CpName; }
  // Empty for a master user, who belongs to every company.
  std::string MyCpIdEx() const { return IsMaster() ? std::string() : FLoginResp.CpId; }
  Protocols::TUserLevel MyLevel() const { return FLoginResp.UserLevel; }
  int UserLevel() const { return Protocols::UserLevelToCode(FLoginResp.UserLevel); }
  bool IsMaster() const { return Protocols::IsMasterUserLevel(FLoginResp.UserLevel); }
  bool IsAdmin() const { return Protocols::IsAdminUserLevel(FLoginResp.UserLevel); }
  bool IsAdminGroup() const { return Protocols::IsAdminGroupUserLevel(FLoginResp.UserLevel); }

  // ----- Requests (dropped while not connected) -----
  // Keeps the request in LoginReq and sends it (101).
  void SendLogin(const Protocols::TLoginReq& req);
  void SendReqExpertList(const std::string& cpId);
  void SendReqExpertList() { SendReqExpertList(std::string()); }
  void SendReqCompanyList();
  void SendReqMsgList(const TMessengerMsgListReq& req);
  // The channel's messages from five days before today on.
  void SendReqMsgList(const std::string& cpId, const std::string& chId);
  void SendReqMsgDelete(const std::string& cpId, const std::string& chId, int64_t msgId);

  // ----- Icon addresses on the maker's application server -----
  static std::string GetCpIconLink(const std::string& cpId);
  static std::string GetCpIconLink();
  static std::string GetExpertIconLink(const std::string& expId);
  static std::string GetExpertIconLink(const std::string& cpId, const std::string& expId);
  static std::string GetExpertIconLink();
  static std::string GetMarketConditionsIconLink();
  // The checked address: the stored answer, else the default while the check runs. A check that
  // finds the address sends TMsgMessengerIconFound.
  std::string GetCpIconLinkFinal(const std::string& cpId);
  std::string GetExpertIconLinkFinal(const std::string& expId);
  std::string GetExpertIconLinkFinal(const std::string& cpId, const std::string& expId);
  std::string GetExpertIconLinkNormalized(const std::string& url);
  std::string GetCpIconLinkNormalized(const std::string& url);
  // Checks started and not answered yet.
  size_t PendingIconCheckCount() const { return FPendingIconChecks.size(); }

  Shared::Data::Items::TCPExpertData GetCPExperData(const std::string& cpId, const std::string& chId,
                               TMessengerMsgType msgType) const;
  // The login answer's expert ids hold this id as a whole.
  bool IsSubscribedExpId(const std::string& expId) const;

  // Handlers of a code, before the client's own handling; the program adds none.
  void AddCmdProc(int cmd, TCmdProc proc);
  void AddCmdJAProc(int cmd, TCmdJAProc proc);

 protected:
  virtual void DoActivate();
  virtual void DoDeactivate();
  virtual void DoLogin();
  virtual void DoAppTerminate();
  // Sends the request (101) without keeping it.
  virtual void DoSendLogin(const Protocols::TLoginReq& req);
  virtual void ProcessExpertList(const TJsonObject* object);
  virtual void ProcessCompanyList(const TJsonObject* object);
  virtual void ProcessLoginResp(const Protocols::TMyWebSocketProtocol& protocol);
  virtual void ProcessDuplicateLogin(const Protocols::TMyWebSocketProtocol& protocol);
  virtual void ProcessExpertListResp(const Protocols::TMyWebSocketProtocol& protocol);
  virtual void ProcessCompanyListResp(const Protocols::TMyWebSocketProtocol& protocol);
  virtual void ProcessMsgList(const Protocols::TMyWebSocketProtocol& protocol);

 private:
  using TIconLinkDic = std::unordered_map<std::string, std::string>;

  void DoCmd(const TWSConnection& connection, const TJsonObject& frame,
             const Protocols::TMyWebSocketProtocol& protocol);
  void DoConnect();
  void DoDisconnect();
  std::string NormalizedIconLink(TIconLinkDic& dic, const std::string& url,
                                 const std::string& defaultUrl);
  void IconChecked(bool forCompany, const std::string& url, const std::string& defaultUrl,
                   bool responded, bool exists);

  bool FActive = false;
  uint16_t FServerPort = 0;
  std::string FServerHost;
  std::string FWebSocketParameter;
  TMessengerClientLogin FOnLogin;
  Protocols::TLoginResp FLoginResp;
  Protocols::TLoginReq FLoginReq;
  TMessengerNotifyEvent FOnAppTerminate;
  TMessengerClientConnect FOnConnect;
  TMessengerClientDisconnect FOnDisconnect;
  bool FWasConnected = false;
  TIconLinkDic FIconLinkDic;  // expert icon address -> checked address
  TIconLinkDic FCpLinkDic;    // company icon address -> checked address
  std::set<std::pair<bool, std::string>> FPendingIconChecks;  // (for a company, address)
  std::unordered_map<int, TCmdProc> FCmdProcDic;
  std::unordered_map<int, TCmdJAProc> FCmdJAProcDic;
  platform::MessageLoop* FLoop;
  std::unique_ptr<Protocols::TMyWebSocketClient> FWebSocketClient;
  std::shared_ptr<platform::LoopPoster<TMessengerClientBase>> FIconBridge;
  // Last: joined first, after the bridge was detached, so no check outlives the client.
  platform::Workers FIconChecks;
};

// On the member websocket of the server settings (port and path "_TAVUAdmin_").
class TMessengerClient : public TMessengerClientBase {
 public:
  static constexpr const char* kWebSocketParameter = "_TAVUAdmin_";
  explicit TMessengerClient(platform::MessageLoop* loop = nullptr);
};

// Created on first use, freed at program end.
TMessengerClient& MessengerClient();
