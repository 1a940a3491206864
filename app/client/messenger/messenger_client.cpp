/*
 * Turns the member service's frames into login state, shared item collections and application
 * messages. Frames come from the owned websocket client through its OnCmd event to DoCmd, which
 * tries the registered handlers first and its built-in codes after them. Requests go the other
 * way, with their content either in the parameter text or as a "+" array in the data. Icon
 * addresses are answered at once from two caches, which HEAD requests on workers fill later by
 * posting to the loop. The server settings must be in place before activation, which hands them to
 * the websocket client.
 */
#include "app/client/messenger/messenger_client.h"

#include <exception>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/client/client_dialogs.h"
#include "app/client/exception_log.h"
#include "app/client/member_websocket_client.h"
#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/page_urls.h"
#include "app/client/server_settings.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/net/http_utils.h"
#include "platform/date_time.h"
#include "platform/loop_bridge.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

using namespace Protocols;
namespace Items = Shared::Data::Items;
using Items::TCPExpertData;

namespace {

constexpr char kMsgDuplicateLogin[] = "다른 장치에서 로그인하였습니다.";
constexpr char kTagDebug[] = "DEBUG";

void MessengerLog(std::string_view text, std::string_view tag = kTagDebug) {
  MyDebug().DebugOutput(text, false, true, tag);
}

void SendMessengerMessage(const void* sender, const platform::TMessageBase& message) {
  platform::TMessageManager::DefaultManager().SendMessage(sender, message);
}

// A text member of a list element; anything else reads as empty.
std::string ElementText(const TJsonObject& element, const char* key) {
  const auto it = element.find(key);
  // A missing key and an explicit null both read as empty text.
  if (it == element.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // A value that is not a string gives its JSON text, so an id sent as the number 12 reads as
  // "12", the same as the string "12".
  return it->dump();
}

bool ResultIsTrue(const TJsonObject& object) {
  const auto it = object.find("result");
  // Only the JSON value true counts; the string "true" or the number 1 is taken as a refusal.
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The pointer leads into the caller's object and is valid only as long as that object. Null means
// that there is no array, which callers treat differently from an empty one: an empty array still
// opens an update of the list.
const TJsonArray* PlusArray(const TJsonObject* object) {
  if (object == nullptr || !object->is_object()) return nullptr;
  const auto it = object->find("+");
  return it != object->end() && it->is_array() ? &*it : nullptr;
}

// Ends a collection's update also when an exception interrupts it.
class TItemsUpdate {
 public:
  explicit TItemsUpdate(TCustomItemsBase& items) : items_(items) { items_.BeginUpadate(); }
  ~TItemsUpdate() { items_.EndUpdate(); }
  // A copy would call EndUpdate a second time for a single begin.
  TItemsUpdate(const TItemsUpdate&) = delete;
  TItemsUpdate& operator=(const TItemsUpdate&) = delete;

 private:
  TCustomItemsBase& items_;
};

}  // namespace

TMessengerClientBase::TMessengerClientBase(platform::MessageLoop* loop)
    : FLoop(loop != nullptr ? loop : platform::MessageLoop::Current()),
      FWebSocketClient(std::make_unique<Protocols::TMyWebSocketClient>(FLoop)),
      FIconBridge(std::make_shared<platform::LoopPoster<TMessengerClientBase>>(
          this, platform::TaskRunner::For(FLoop), "TMessengerClientBase.IconChecked")) {
  // The three callbacks hold a plain this. The destructor therefore destroys the websocket client
  // in its body, while the other members still exist.
  FWebSocketClient->SetOnCmd(
      [this](const TWSConnection& connection, const TJsonObject& frame,
             const TMyWebSocketProtocol& protocol) { DoCmd(connection, frame, protocol); });
  FWebSocketClient->SetOnConnect([this](const TWSConnection&) { DoConnect(); });
  FWebSocketClient->SetOnDisconnect([this](const TWSConnection&, int) { DoDisconnect(); });
}

TMessengerClientBase::~TMessengerClientBase() {
  // Detached first, so that the answer of a HEAD request still under way is not delivered to a
  // client that is being destroyed.
  FIconBridge->Detach();
  FWebSocketClient.reset();
}

void TMessengerClientBase::SetActive(bool value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (value == FActive) return;
  FActive = value;
  if (value) {
    DoActivate();
  } else {
    DoDeactivate();
  }
}

// Reports the transport's connection flag, which changes with the connect and disconnect events.
// After SetActive(false) it can stay true until the disconnect event has been handled.
bool TMessengerClientBase::IsConnected() const { return FWebSocketClient->IsConnected(); }

void TMessengerClientBase::DoActivate() {
  // The three values have to be copied before SetActive, because that call starts the first
  // attempt at once and reads them.
  FWebSocketClient->SetServerHost(FServerHost);
  FWebSocketClient->SetServerPort(FServerPort);
  FWebSocketClient->SetURLParameterText(FWebSocketParameter);
  FWebSocketClient->SetActive(true);
}

void TMessengerClientBase::DoDeactivate() { FWebSocketClient->SetActive(false); }

void TMessengerClientBase::DoLogin() {
  if (FOnLogin) FOnLogin(FLoginReq, FLoginResp);
}

void TMessengerClientBase::DoAppTerminate() {
  if (FOnAppTerminate) FOnAppTerminate(*this);
}

// ----- Requests -----

void TMessengerClientBase::DoSendLogin(const TLoginReq& req) {
  // The record travels as JSON text inside the parameter field, not as frame data;
  // ProcessLoginResp reads the answer from the same field.
  FWebSocketClient->SendCmd(MemberCmd::kLogin, 0, 0, 0, RecordToJson(req), nullptr);
}

void TMessengerClientBase::SendLogin(const TLoginReq& req) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Kept even if the frame is dropped for want of a connection. The answer later overwrites it
  // with the request that the server repeats.
  FLoginReq = req;
  DoSendLogin(req);
}

void TMessengerClientBase::SendReqExpertList(const std::string& cpId) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FWebSocketClient->SendCmd(MemberCmd::kReqExpertList, 0, 0, 0, cpId, nullptr);
}

void TMessengerClientBase::SendReqCompanyList() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FWebSocketClient->SendCmd(MemberCmd::kReqCompanyList, 0, 0, 0, "", nullptr);
}

void TMessengerClientBase::SendReqMsgList(const TMessengerMsgListReq& req) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TJsonObject data = TJsonObject::object();
  // The record goes out as an array under "+", the key under which PlusArray looks for the lists
  // in received frames.
  data["+"] = req.ToJA();
  FWebSocketClient->SendCmd(MemberCmd::kReqMsgList, 0, &data);
}

void TMessengerClientBase::SendReqMsgList(const std::string& cpId, const std::string& chId) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TMessengerMsgListReq req;
  req.CpId = cpId;
  req.ChId = chId;
  // The negative count moves the date back by kMsgListHours, starting from the value of Date().
  req.LastDate = platform::IncHour(platform::Date(), -kMsgListHours);
  SendReqMsgList(req);
}

void TMessengerClientBase::SendReqMsgDelete(const std::string& cpId, const std::string& chId,
                                            int64_t msgId) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TMessengerMsgDeleteReq req;
  req.CpId = cpId;
  req.ChId = chId;
  req.MsgId = msgId;
  TJsonObject data = TJsonObject::object();
  data["+"] = req.ToJA();
  // Only the request is sent; the local message collection is not changed here.
  FWebSocketClient->SendCmd(MemberCmd::kReqMsgDelete, 0, &data);
}

// ----- Icon addresses -----

std::string TMessengerClientBase::GetCpIconLink(const std::string& cpId) {
  // The address is built from the id alone, without asking the server: id "7" gives a name ending
  // in "cp-7.png". Whether such a picture exists is settled by NormalizedIconLink.
  return AppServerURL(std::string(kIconPath) + "cp-" + cpId + ".png");
}
std::string TMessengerClientBase::GetCpIconLink() {
  return AppServerURL(std::string(kIconPath) + "cp.png");
}
std::string TMessengerClientBase::GetExpertIconLink(const std::string& expId) {
  return AppServerURL(std::string(kIconPath) + "xp-" + expId + ".png");
}
std::string TMessengerClientBase::GetExpertIconLink(const std::string&,
                                                    const std::string& expId) {
  // The company id plays no part, so an expert has the same address under each company.
  return GetExpertIconLink(expId);
}
std::string TMessengerClientBase::GetExpertIconLink() {
  return AppServerURL(std::string(kIconPath) + "xp.png");
}
std::string TMessengerClientBase::GetMarketConditionsIconLink() {
  return AppServerURL(std::string(kIconPath) + "mc.png");
}

std::string TMessengerClientBase::GetCpIconLinkFinal(const std::string& cpId) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return GetCpIconLinkNormalized(GetCpIconLink(cpId));
}
std::string TMessengerClientBase::GetExpertIconLinkFinal(const std::string& expId) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return GetExpertIconLinkNormalized(GetExpertIconLink(expId));
}
std::string TMessengerClientBase::GetExpertIconLinkFinal(const std::string& cpId,
                                                         const std::string& expId) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return GetExpertIconLinkNormalized(GetExpertIconLink(cpId, expId));
}

std::string TMessengerClientBase::GetExpertIconLinkNormalized(const std::string& url) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return NormalizedIconLink(FIconLinkDic, url, GetExpertIconLink());
}

std::string TMessengerClientBase::GetCpIconLinkNormalized(const std::string& url) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // An empty address is replaced by the default one, which is then both the key and the fallback.
  // Its entry holds the default address whatever the check finds.
  return NormalizedIconLink(FCpLinkDic, url.empty() ? GetCpIconLink() : url, GetCpIconLink());
}

std::string TMessengerClientBase::NormalizedIconLink(TIconLinkDic& dic, const std::string& url,
                                                     const std::string& defaultUrl) {
  // The first call for ".../cp-7.png" finds no entry, starts a check and returns ".../cp.png".
  // After an answer that the picture exists, later calls return ".../cp-7.png"; after an answer
  // that it does not, they keep getting the default without another request.
  if (const auto it = dic.find(url); it != dic.end()) return it->second;
  // The worker gets this flag instead of a reference to the dictionary, so it holds nothing that
  // belongs to the client.
  const bool forCompany = &dic == &FCpLinkDic;
  // The insertion succeeds only for a pair not yet pending, so repeated calls while a check runs
  // do not start another. The flag is part of the key because each dictionary needs its own
  // answer.
  if (FPendingIconChecks.emplace(forCompany, url).second) {
    // A slow server must not hold the window: the HEAD runs on a worker of the client and only
    // posts its answer back.
    FIconChecks.Start([bridge = FIconBridge, forCompany, url, defaultUrl](std::stop_token stop) {
      // Runs off the loop thread and works on captured copies only. The dictionaries are touched
      // in IconChecked, which the bridge runs on the loop.
      const THttpResult result = HttpHead(url, std::move(stop));
      bridge->PostToClient([forCompany, url, defaultUrl, result](TMessengerClientBase& client) {
        client.IconChecked(forCompany, url, defaultUrl, result.Responded, result.IsOk());
      });
    });
  }
  return defaultUrl;
}

void TMessengerClientBase::IconChecked(bool forCompany, const std::string& url,
                                       const std::string& defaultUrl, bool responded,
                                       bool exists) {
  // Removed before the response is looked at; otherwise a check that got no response would stay
  // pending and the address would not be tried again.
  FPendingIconChecks.erase({forCompany, url});
  // Silence from the server proves nothing about the picture, so nothing is cached and the next
  // lookup starts a new check. An error status is an answer and is cached as the default address.
  if (!responded) return;
  (forCompany ? FCpLinkDic : FIconLinkDic)[url] = exists ? url : defaultUrl;
  // Earlier callers were given the default address; the message tells them that the real one can
  // be used now. Nothing changes for them when the default itself was checked.
  if (exists && url != defaultUrl) SendMessengerMessage(this, TMsgMessengerIconFound(url));
}

TCPExpertData TMessengerClientBase::GetCPExperData(const std::string& cpId,
                                                   const std::string& chId,
                                                   TMessengerMsgType msgType) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TCPExpertData data;
  // The type decides which id is looked up: cpId among the companies, or chId among the experts. A
  // company fills only the company fields and an expert only the expert fields, besides the icon.
  // An unknown id or another type returns empty data.
  if (msgType == TMessengerMsgType::mtMarketConditions) {
    if (const auto company = Items::CompanyItems().Item(cpId)) {
      data.CpId = company->Data().Id;
      data.CpName = company->Data().Name;
      data.IconLink = company->Data().IconLink;
    }
  } else if (msgType == TMessengerMsgType::mtExpert) {
    if (const auto expert = Items::ExpertExItems().Item(chId)) {
      data.ExpId = expert->Data().ExpId;
      data.ExpName = expert->Data().ExpName;
      data.IconLink = expert->Data().IconLink;
    }
  }
  return data;
}

bool TMessengerClientBase::IsSubscribedExpId(const std::string& expId) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Without this test an empty element in the login answer's list would make an empty id count as
  // subscribed.
  if (expId.empty()) return false;
  for (const std::string& id : FLoginResp.ExpIdArray()) {
    if (id == expId) return true;
  }
  return false;
}

// A handler registered here takes the place of the built-in step for its code. One for
// MemberCmd::kLogin, for example, keeps ProcessLoginResp from running, so FLoginResp is not
// updated and OnLogin is not raised by it.
void TMessengerClientBase::AddCmdProc(int cmd, TCmdProc proc) { FCmdProcDic[cmd] = std::move(proc); }

void TMessengerClientBase::AddCmdJAProc(int cmd, TCmdJAProc proc) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FCmdJAProcDic[cmd] = std::move(proc);
}

// ----- Code handling -----

void TMessengerClientBase::DoCmd(const TWSConnection& connection, const TJsonObject& frame,
                                 const TMyWebSocketProtocol& protocol) {
  try {
    const int cmd = protocol.MainCmd;
    if (const auto it = FCmdProcDic.find(cmd); it != FCmdProcDic.end()) {
      // The call may register a new handler for the same code, which would destroy the stored one
      // while it runs; hence the copy.
      const TCmdProc proc = it->second;
      proc(connection, frame, protocol);
      return;
    }
    if (const auto it = FCmdJAProcDic.find(cmd); it != FCmdJAProcDic.end()) {
      const TCmdJAProc proc = it->second;
      const TJsonArray* plus = PlusArray(protocol.DataJO);
      // Both branches yield a temporary, so the handler gets a copy of the array that lives until
      // the call returns. It must not keep the reference.
      proc(connection, frame, protocol, cmd, plus != nullptr ? *plus : TJsonArray::array());
      return;
    }
    switch (cmd) {
      case MemberCmd::kLogin: ProcessLoginResp(protocol); break;
      case MemberCmd::kLoginOtherDevice: ProcessDuplicateLogin(protocol); break;
      case MemberCmd::kExpertList: ProcessExpertListResp(protocol); break;
      case MemberCmd::kCompanyList: ProcessCompanyListResp(protocol); break;
      case MemberCmd::kMsgList: ProcessMsgList(protocol); break;
      default: break;
    }
  } catch (const std::exception& e) {
    // An exception not derived from std::exception passes on to the transport's ProcessCmd, which
    // logs it as unknown.
    MessengerLog(client_detail::WithoutQuotedInput(e.what()), client_detail::kExceptionTag);
  }
}

void TMessengerClientBase::ProcessLoginResp(const TMyWebSocketProtocol& protocol) {
  // An answer that is not JSON leaves the previous login state in place and raises neither the
  // message nor OnLogin.
  if (!TJsonUtil::IsJson(protocol.CmdParamText)) return;
  const TLoginResp resp = JsonToRecord<TLoginResp>(protocol.CmdParamText);
  // Both records are stored before anyone is told, so receivers that ask the client see the new
  // state.
  FLoginResp = resp;
  FLoginReq = resp.LoginRequest;
  SendMessengerMessage(this, TMsgLogin(FLoginReq, FLoginResp));
  DoLogin();
  // The answer repeats the request, password included.
  MessengerLog(RedactedFrameText(protocol.CmdParamText));
}

void TMessengerClientBase::ProcessDuplicateLogin(const TMyWebSocketProtocol&) {
  // Comes first so that the transport's retry timer is off and no new connection is made while the
  // message and the terminate handler run. The loop is asked to quit last, after OnAppTerminate.
  SetActive(false);
  client_detail::ShowTimedMessage(kMsgDuplicateLogin, kDuplicateLoginMsgMs);
  DoAppTerminate();
  if (FLoop != nullptr) FLoop->Quit();
}

void TMessengerClientBase::ProcessExpertListResp(const TMyWebSocketProtocol& protocol) {
  // Text that is not JSON ends here: the collections keep their content and no loaded message is
  // sent.
  if (!TJsonUtil::IsJson(protocol.CmdParamText)) return;
  const TJsonObject object = TJsonObject::parse(protocol.CmdParamText);
  ProcessExpertList(&object);
}

void TMessengerClientBase::ProcessCompanyListResp(const TMyWebSocketProtocol& protocol) {
  if (!TJsonUtil::IsJson(protocol.CmdParamText)) return;
  const TJsonObject object = TJsonObject::parse(protocol.CmdParamText);
  ProcessCompanyList(&object);
}

void TMessengerClientBase::ProcessCompanyList(const TJsonObject* object) {
  if (object == nullptr) return;
  Items::TCompanyItems& items = Items::CompanyItems();
  // An update replaces the whole list, so a refused answer does not open one.
  const TJsonArray* plus = ResultIsTrue(*object) ? PlusArray(object) : nullptr;
  // The optional opens the update only for an accepted answer, yet keeps it open until the
  // function returns. EndUpdate therefore runs after the loaded message and the log entry.
  std::optional<TItemsUpdate> update;
  if (plus != nullptr) update.emplace(items);
  if (plus != nullptr) {
    for (const TJsonObject& element : *plus) {
      if (!element.is_object()) continue;
      Items::TCompanyData data;
      data.Id = ElementText(element, "ID");
      data.Name = ElementText(element, "NAME");
      // This is the plain address, not yet checked; GetCpIconLinkNormalized does the checking when
      // it is asked for it.
      data.IconLink = GetCpIconLink(data.Id);
      items.AddOrUpdate(data);
    }
  }
  // Sent for a refused answer too, with the items left as they were, so a receiver waiting for the
  // list hears of the end of the request.
  items.SendMsgItemsLoaded();
  MessengerLog("ProcessCompanyList|" + items.ToJson(true));
}

void TMessengerClientBase::ProcessExpertList(const TJsonObject* object) {
  if (object == nullptr) return;
  const TJsonArray* plus = ResultIsTrue(*object) ? PlusArray(object) : nullptr;
  // The same elements are walked twice, once for each collection. With a refused answer or no
  // array, neither pass does anything.
  const auto elements = [plus](const auto& each) {
    if (plus == nullptr) return;
    for (const TJsonObject& element : *plus) {
      if (element.is_object()) each(element);
    }
  };
  {
    // The braces end this collection's update before the other collection's update begins.
    Items::TCPExpertItems& items = Items::CPExpertItems();
    std::optional<TItemsUpdate> update;
    if (plus != nullptr) update.emplace(items);
    elements([&items](const TJsonObject& element) {
      Items::TCPExpertData data;
      data.CpId = ElementText(element, "CP_ID");
      data.ExpId = ElementText(element, "EXP_ID");
      data.ExpName = ElementText(element, "EXP_NM");
      data.CpName = ElementText(element, "CP_NM");
      data.IconLink = GetExpertIconLink(data.CpId, data.ExpId);
      data.ExpHomeUrl = ElementText(element, "EXP_HOMEURL");
      items.AddOrUpdate(data);
    });
    items.SendMsgItemsLoaded();
    MessengerLog("ProcessExpertList|CPExpertItems=" + items.ToJson(true));
  }
  Items::TExpertExItems& items = Items::ExpertExItems();
  std::optional<TItemsUpdate> update;
  if (plus != nullptr) update.emplace(items);
  elements([&items](const TJsonObject& element) {
    Items::TExpertExData data;
    data.ExpId = ElementText(element, "EXP_ID");
    data.ExpName = ElementText(element, "EXP_NM");
    data.IconLink = GetExpertIconLink(data.ExpId);
    data.CpId = ElementText(element, "CP_ID");
    data.CpName = ElementText(element, "CP_NM");
    data.ExpHomeUrl = ElementText(element, "EXP_HOMEURL");
    items.AddOrUpdate(data);
  });
  // A second message for this collection. The first one went out inside its open update; by now
  // that update is closed and ExpertExItems has been filled as well.
  Items::CPExpertItems().SendMsgItemsLoaded();
  // Set before the message so that its receivers already find the flag true. A refused answer sets
  // it too.
  items.SetIsLoaded(true);
  items.SendMsgItemsLoaded();
  MessengerLog("ProcessExpertList|ExpertExItems=" + items.ToJson(true));
}

void TMessengerClientBase::ProcessMsgList(const TMyWebSocketProtocol& protocol) {
  const TJsonObject* data = protocol.DataJO;
  const auto text = [data](const char* key) {
    return data != nullptr && data->is_object() ? ElementText(*data, key) : std::string();
  };
  const std::string cpId = text("cp_id");
  const std::string chId = text("ch_id");
  // No result flag is tested and no update is opened: the messages are merged into those already
  // held, where the company and expert lists are replaced.
  if (const TJsonArray* plus = PlusArray(data)) {
    for (const TJsonArray& element : *plus) {
      TMessengerMsg msg;
      msg.FromJA(element);
      MessengerMsgItemsCore().AddOrUpdate(msg);
    }
  }
  // Sent even when no message came, with the ids from the frame, so that a receiver can tell which
  // request was answered. An id missing from the frame is passed on as empty text.
  SendMessengerMessage(this, TMsgMessengerMsgListReceived(cpId, chId));
}

void TMessengerClientBase::DoConnect() {
  // Runs inside the transport's connect step, ahead of CheckSubscribeChannels, so a login sent by
  // this handler reaches the server before the channel subscriptions.
  if (FOnConnect) FOnConnect(*this);
  // The flag is raised only after this message, so receivers get false for the first connection
  // and true for a later one, which lets them tell a reconnect from a start.
  SendMessengerMessage(this, TMsgMessengerConnected(FWasConnected));
  FWasConnected = true;
}

void TMessengerClientBase::DoDisconnect() {
  // The transport clears its flag only after this event, so IsConnected() still answers true in
  // the handler and for receivers of the message.
  if (FOnDisconnect) FOnDisconnect(*this);
  SendMessengerMessage(this, TMsgMessengerDisconnected());
}

// ----- TMessengerClient -----

TMessengerClient::TMessengerClient(platform::MessageLoop* loop) : TMessengerClientBase(loop) {
  // The settings are read once, at construction, and reach the transport in DoActivate; nothing
  // connects before SetActive(true).
  SetServerHost(ServerSettings().Host);
  SetServerPort(ServerSettings().MemberWebSocketPort);
  SetServerWebSocketParameter(kWebSocketParameter);
}

TMessengerClient& MessengerClient() { return platform::Singleton<TMessengerClient>::Instance(); }
