#pragma once
// The simulated broker behind the stand-in control: the scenario (user, accounts, stocks,
// positions, open orders), scripted outcomes, the controls made by the program and their
// real-time registrations, the broker software's windows and the calls received. Every control
// and every window lives on the loop of the thread that made it; the program and the tests call
// on that thread, so nothing here is locked.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standins/kyobocontrol/comm_agent_api.h"
#include "platform/message_loop.h"
#include "platform/message_windows.h"
#include "platform/weak_ptr.h"

namespace kyobo_sim {

using platform::HWND;

const char* DefaultScenarioJson();

struct Control {
  platform::MessageLoop* Loop = nullptr;
  platform::HWND Window = nullptr;
  KyoboControlEvents Events{};
  std::set<std::pair<std::string, int>> Broads;  // (code, real type)
  std::u16string TextResult;
  std::u16string QueryResult;
  platform::WeakFactory<Control> Weak{this};  // posted events of a destroyed control go quiet
};

}  // namespace kyobo_sim

// The handle the program holds: a control of the simulated broker.
struct KyoboControl : kyobo_sim::Control {};

namespace kyobo_sim {

struct Outcome {
  std::string Result = "reply";
  int DelayMs = 0;
};

class SimBroker {
 public:
  static SimBroker& Instance();

  int Reset();
  int LoadScenario(const std::string& json);
  int ScriptLogin(const std::string& json);
  int ScriptRequest(const std::string& json);
  int AnswerTr(const std::string& json);
  int AnswerFid(const std::string& json);
  int PushRaw(const std::string& code, int realType, const std::string& bytes);
  int PushRecord(const std::string& code, int realType, const std::string& json);
  int SetConnectState(int state) {
    connectState_ = state;
    return 1;
  }
  int ShowUpdatePrompt();
  int ShowNotice();
  int ShowLoginDialog();
  bool IsWindowShown(const std::string& title) const;
  std::string Calls() const;

  // The control's methods.
  Control* Create(platform::HWND host, const KyoboControlEvents* events);
  void Destroy(Control* control);
  int ConnectLogin(Control& control);
  int ConnectState() const { return connectState_; }
  std::string LoginInfo(const std::string& key) const;
  int AccountCount() const;
  std::string AccountNo(int index) const;
  std::string AccInfo(const std::string& accNo, int infoType) const;
  std::string MarketGb(const std::string& code) const;
  std::string Encrypt(int type, const std::string& text) const;
  int CommRqData(Control& control, const std::string& trCode, const std::string& input,
                 int prevNext);
  int CommFidData(Control& control, const std::string& query);
  int CommSetBroad(Control& control, const std::string& code, int realType, platform::HWND window);
  int CommRemoveBroad(Control& control, const std::string& code, int realType);
  int SendOrder(Control& control, const nlohmann::json& order);
  void Record(nlohmann::json call) { calls_.push_back(std::move(call)); }

 private:
  struct TrReply {
    std::string TrCode;
    std::string Data;  // code page 949 bytes
    std::string PrevNext;
    std::string ErrorCode;
    std::string Message;
    std::string SplmMsg;
  };
  struct FidReply {
    std::string TrCode;
    std::vector<std::vector<std::string>> Rows;
    std::string PreNext;
    std::string PreNextString;
    std::string ErrorCode;
    std::string Msg;
  };

  SimBroker();
  Outcome NextOutcome();
  void LogIn(int delayMs);
  void PostTr(Control& control, int reqId, TrReply reply, int delayMs);
  void PostFid(Control& control, int reqId, FidReply reply, int delayMs);
  void PostReal(Control& control, const std::string& code, int realType, const std::string& bytes);
  const nlohmann::json* FindAccount(const std::string& accNo) const;
  nlohmann::json* FindAccount(const std::string& accNo);
  // The demo universe's stocks that the scenario does not list, after its own ("universe": true).
  void AddUniverse();
  const nlohmann::json* FindStock(const std::string& code) const;
  bool PasswordMatches(const nlohmann::json& account, const std::string& token) const;
  TrReply Answer(const std::string& trCode, const std::string& input, int prevNext);
  TrReply AnswerPositions(const std::string& input, int prevNext);
  TrReply AnswerOrders(const std::string& input, int prevNext);
  void PushOrderNotices(const nlohmann::json& order, int orderNo);
  void Fill(const std::string& accNo, const nlohmann::json& stock, bool buy, long long qty,
            long long price);
  int PushTo(const std::string& code, int realType, const std::string& bytes);
  Control* Any() const { return controls_.empty() ? nullptr : controls_.front(); }

  nlohmann::json scenario_;
  std::vector<Control*> controls_;
  std::deque<std::pair<int, int>> loginScripts_;  // (result, delay)
  std::deque<Outcome> requestScripts_;
  std::map<std::string, int> pwdErrors_;  // account -> failed checks
  nlohmann::json calls_ = nlohmann::json::array();
  nlohmann::json dialog_ = nlohmann::json::object();
  int connectState_ = 0;
  bool loggedIn_ = false;
  int nextReqId_ = 1;
  int nextOrderNo_ = 10001;
  std::string key_;  // the keyed digest's key, made at load
  std::vector<platform::HWND> windows_;
};

}  // namespace kyobo_sim
