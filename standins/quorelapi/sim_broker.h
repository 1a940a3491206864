#pragma once
// The simulated broker behind the stand-in broker API library: one user with accounts, code
// lists, reply tables per DSO id, real-time feeds per AUTO id, order acceptance and fills, and
// scripted refusals, errors, time-outs and missing replies. One instance per loaded library.
// Every export locks it; notices are delivered later from its own hidden window on the loop of
// the thread that initialised it, with the lock released, so a handler may call back in.
// Its members are defined by topic: sim_broker.cpp (the session and the tray), sim_scenario.cpp
// (the scenario and the control interface), sim_accounts.cpp (accounts, codes, errors),
// sim_requests.cpp (inputs, TR requests and replies), sim_realtime.cpp (registrations and the
// feed clock), sim_orders.cpp (orders and fills), sim_notices.cpp (notices and their delivery),
// sim_fields.cpp (field values and their texts).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/message_windows.h"
#include "standins/quorelapi/sim_values.h"
#include "tray/protocol/tray_client.h"

namespace quorel_sim {

using platform::HWND;

class SimBroker {
 public:
  static SimBroker& Instance();

  // Exports (texts already UTF-8).
  int32_t Initial(const std::string& url, HWND window, const std::string& path, int32_t base,
                  int32_t unicode);
  int32_t UnInitial();
  int32_t SetHWnd(HWND window);
  int32_t SetConfig(int32_t key, int32_t value);
  bool IsConnect();
  bool Disconnect();
  int32_t Login(HWND window, const std::string& user, const std::string& password,
                const std::string& certPassword);
  int32_t Logout(HWND window);
  // `releaseData` as the caller passed it (the library itself treats any non-zero value alike).
  int32_t Request(HWND window, const std::string& dsoId, int32_t releaseData, int32_t nextReqId);
  int32_t SetTRField(const std::string& dsoId, const std::string& block, const std::string& field,
                     Field value, int32_t row);
  int32_t SetTRInfo(const std::string& dsoId, const std::string& block);
  int32_t SetField(const std::string& field, Field value, int32_t row);
  int32_t GetRowCount(const std::string& dsoId, const std::string& block);
  // A field of the current data of the DSO or AUTO id; QZASIM_OK with `out`, else an error code.
  int32_t GetTRField(const std::string& dsoId, const std::string& block, const std::string& field,
                     int32_t row, Field* out);
  int32_t GetField(const std::string& field, int32_t row, Field* out);
  int32_t RegistAuto(HWND window, const std::string& autoId);
  int32_t UnregistAuto(HWND window, const std::string& autoId);
  int32_t UnregistAutoWithKey(HWND window, const std::string& autoId, const std::string& keys);
  int32_t UnregistAutoWithReqID(int32_t regId);
  int32_t UnregistAutoWithWindow(HWND window);
  int32_t UnregistAllAuto();
  int32_t GetRowCountByReqID(int32_t reqId, const std::string& block);
  int32_t GetFieldStringByReqID(int32_t reqId, const std::string& block, const std::string& field,
                                int32_t row, std::string* out);
  int32_t ReleaseData(int32_t reqId);
  int32_t GetAccountCount();
  int32_t GetAccount(int32_t index, std::string* out);
  int32_t GetAccountInfo(int32_t infoType, const std::string& account, std::string* out);
  int32_t GetAccountInfo2(int32_t infoType, const std::string& account,
                          const std::string& password, std::string* out);
  std::string ServerName();
  int32_t GetLastError();
  int32_t GetErrorMessage(int32_t code, std::string* out);
  int32_t GetCodeCount(int32_t market);
  int32_t GetCodeInfoByIndex(int32_t market, int32_t infoType, int32_t index, std::string* out);
  int32_t GetCodeInfo(int32_t market, int32_t infoType, const std::string& code,
                      std::string* out);
  int32_t SetTimeout(int32_t intervalMs);
  int32_t ResetTr(const std::string& dsoId);
  // Records `code` as the last error and returns it: a refusal made by an export itself.
  int32_t Refuse(int32_t code);

  // Control interface.
  int32_t Reset();
  int32_t LoadScenario(const std::string& json);
  int32_t SetReply(const std::string& dsoId, const std::string& blocksJson);
  int32_t Script(const std::string& dsoId, const std::string& outcomeJson);
  int32_t ScriptLogin(const std::string& outcomeJson);
  int32_t FailRegistAuto(const std::string& autoId, int32_t count);
  int32_t PushAuto(const std::string& autoId, const std::string& key,
                   const std::string& blocksJson);
  int32_t PostSystemNotice(int32_t code);
  int32_t PostNotice(int32_t offset, int64_t wParam, int64_t lParam);
  int32_t FillOrder(int32_t orderNo, int32_t qty, int32_t price);
  int32_t SetIdTextForm(int32_t form);
  int32_t SetFeedInterval(int32_t intervalMs);
  std::string StateJson();
  std::string InputsJson(const std::string& dsoId);
  int32_t CallCount(const std::string& exportName);
  void CountCall(const char* exportName);

 private:
  enum class OutcomeKind { kReply, kRefuse, kLimit, kTimeout, kError, kSilent, kKind };
  struct Outcome {
    OutcomeKind kind = OutcomeKind::kReply;
    int32_t code = 0;
    std::string message;
    int32_t delay_ms = -1;  // -1: the default of the kind
  };
  struct Stock {
    std::string code, std_code, name, market_class;
    bool etf = false;
    int64_t price = 0;
    bool universe = false;  // added by the demo universe, not listed by the scenario
  };
  struct Position {
    int64_t qty = 0;
    int64_t avg_price = 0;
  };
  struct Account {
    std::string number, name, nickname, password, user_id;
    int64_t deposit = 0;
    std::map<std::string, Position> positions;  // by stock code
  };
  struct Order {
    int32_t no = 0, orig_no = 0;
    std::string account, code;
    bool buy = true;
    bool credit = false;
    int64_t price = 0;
    int64_t qty = 0;
    int64_t filled = 0;
    int64_t last_fill_price = 0;
    std::string kind_text;      // "", "정정" or "취소"
    bool open = true;
  };
  struct Registration {
    int32_t id = 0;
    HWND window = nullptr;
    std::string auto_id, key;
  };
  // A notice waiting for delivery. `prepare` runs under the lock at delivery and may change the
  // notice (its data) or cancel it by answering false.
  struct Notice {
    HWND target = nullptr;       // null: every window registered for auto_id / auto_key
    std::string auto_id, auto_key;
    uint32_t offset = 0;
    int64_t wparam = 0;
    int64_t lparam = 0;
    bool has_block = false;      // lParam points to a notice block with `block_id`
    std::string block_id;
    int32_t block_req_id = 0;
    bool has_text = false;       // lParam points to `text`
    std::u16string text;
    std::optional<TrData> install;  // becomes the current data of block_id at delivery
    int32_t install_req_id = 0;     // also kept by this request id
    std::function<bool(Notice&)> prepare;
  };

  SimBroker();
  int32_t Fail(int32_t code);  // Refuse with the lock held
  void ResetLocked();
  void ResetSessionLocked();
  // Throws nlohmann::json::exception for a member of the wrong type or range.
  void ApplyScenarioLocked(const nlohmann::json& scenario);
  // False, with the scenario in force kept, when the scenario does not fit.
  bool TryApplyScenarioLocked(const nlohmann::json& scenario);
  bool LoggedInLocked() const { return initialized_ && logged_in_; }
  Outcome TakeOutcomeLocked(const std::string& dsoId);
  // The demo universe's stocks that the scenario does not list, in its KOSPI and KOSDAQ lists.
  static constexpr int32_t kUniverseKospi = 0;
  static constexpr int32_t kUniverseKosdaq = 107;
  void AddUniverseLocked();
  const Stock* FindStockLocked(std::string_view code) const;
  // The stock at that index of a market's code list; market 3 counts through every list.
  const Stock* StockAtLocked(int32_t market, int32_t index) const;
  Account* FindAccountLocked(std::string_view number);
  std::string InputLocked(const TrData& inputs, std::string_view field) const;

  // Replies computed from the broker's state; false when the id has no reply table.
  bool ReplyLocked(const std::string& dsoId, const TrData& inputs, TrData* reply);
  // The id's own table, asked by "jongcode" for a stock that the demo universe added, made over to
  // that stock as a feed is: written at its first current price, else at the price of the
  // scenario's first stock (the one the built-in tables describe). The scenario's own stocks take
  // its tables as written.
  void MakeOverQuoteLocked(const TrData& inputs, TrData& reply) const;
  // Order DSO ids: accepts or refuses the order; the accepted order's notices are queued.
  bool IsOrderDsoId(std::string_view dsoId) const;
  int32_t OrderLocked(const std::string& dsoId, const TrData& inputs, TrData* reply,
                      std::string* error, std::vector<Notice>* followUps);
  // A real-time notice of `autoId` whose block of the same id becomes `install` at delivery.
  static Notice RealDataNotice(const std::string& autoId, const std::string& key,
                               std::optional<TrData> install);
  Notice OrderNoticeLocked(const Order& order, char kind, int64_t cheQty, int64_t chePrice);
  Notice AccountNoticeLocked(const std::string& account);
  Notice FillNoticeLocked(int32_t orderNo, int64_t qty, int64_t price);
  bool ApplyFillLocked(Order& order, int64_t qty, int64_t price);

  // The real-time feed clock: while any AUTO id is registered, every tick sends each registration
  // its feed, priced from the code list as it stands.
  void StartFeedClockLocked();
  // After a new interval: the clock runs at it, or stops at 0.
  void RestartFeedClockLocked();
  void FeedTickLocked();
  std::optional<TrData> FeedDataLocked(const std::string& autoId, const std::string& key) const;

  // Delivery.
  void ScheduleLocked(Notice notice, int32_t delayMs);
  void OnOwnWindow(platform::WindowMessage& message);
  void Deliver(uint64_t noticeId);
  void Remember(std::map<int32_t, TrData>& byId, int32_t id, TrData data);

  // The tray companion's list of running instances: the host's window is registered after a
  // successful login and unregistered when the session ends. Nothing happens without a tray.
  void RegisterWithTrayLocked();
  void UnregisterFromTrayLocked();
  std::optional<int64_t> AnswerTrayPing(uint64_t hNotifyWnd);
  bool WideIdsLocked() const;

  std::mutex mutex_;  // guards everything below

  // Scenario.
  nlohmann::json scenario_;
  bool scenario_from_control_ = false;
  std::string user_id_, user_password_, cert_password_, cert_user_id_, dummy_cert_password_;
  std::vector<Account> accounts_;
  std::map<int32_t, std::vector<Stock>> markets_;
  // Every code's first stock in the markets' order; made once the markets are read.
  std::map<std::string, const Stock*, std::less<>> stocks_by_code_;
  std::map<std::string, TrData, std::less<>> replies_;
  std::map<std::string, std::map<std::string, TrData>, std::less<>> feeds_;
  bool auto_fill_ = true;
  int32_t fill_delay_ms_ = 0;
  int32_t reply_delay_ms_ = 0;
  int32_t login_delay_ms_ = 0;

  // Session.
  bool initialized_ = false;
  bool logged_in_ = false;
  bool link_down_ = false;  // between the lost (34) and regained (35) notices
  bool cert_login_ = false;
  std::string url_, path_;
  HWND main_window_ = nullptr;
  HWND own_window_ = nullptr;
  int32_t message_base_ = 2024;
  int32_t unicode_ = 1;
  int32_t id_text_form_ = 0;
  int32_t timeout_ms_ = 20000;
  int32_t last_error_ = 0;
  int32_t login_count_ = 0;
  std::map<int32_t, int32_t> config_;

  // Requests and data.
  int32_t next_req_id_ = 1001;
  int32_t next_reg_id_ = 1001;
  int32_t next_order_no_ = 10001;
  int32_t next_fill_no_ = 1;
  std::map<std::string, TrData, std::less<>> inputs_;       // by DSO or AUTO id
  std::map<std::string, TrData, std::less<>> last_inputs_;  // of the last request per DSO id
  int32_t last_release_data_ = 0;  // the release flag of the last accepted request, as passed
  std::map<std::string, TrData, std::less<>> current_;      // last reply or feed per id
  std::map<int32_t, TrData> by_req_id_;
  std::map<int32_t, std::string> error_texts_;  // by request id
  std::string info_tr_, info_block_;            // SetTRInfo
  std::map<std::string, std::deque<Outcome>, std::less<>> scripts_;
  std::deque<Outcome> login_scripts_;
  std::map<std::string, int32_t, std::less<>> regist_failures_;
  std::vector<Registration> registrations_;
  std::vector<Order> orders_;
  std::map<std::string, int32_t, std::less<>> call_counts_;

  std::unique_ptr<tray::TrayClient> tray_client_;
  uint64_t tray_handle_ = 0;  // the registered window, 0 when not registered

  bool feed_clock_on_ = false;
  int32_t feed_interval_ms_ = 1000;
  uint64_t next_notice_id_ = 1;
  std::map<uint64_t, Notice> pending_;
};

}  // namespace quorel_sim
