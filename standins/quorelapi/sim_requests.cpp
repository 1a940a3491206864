/*
 * Collects the input fields of a request, answers it, and hands the fields of the reply back.
 * Inputs gather in inputs_ under the request's id until Request moves them out, picks the scripted
 * outcome and builds the reply from the scenario's tables, the accounts or an order. The reply
 * travels inside the notice and becomes readable through current_ and by_req_id_ once Deliver has
 * installed it. The methods ending in Locked expect mutex_ to be held; the other members lock it
 * themselves, except Remember, whose callers do.
 */
#include "standins/quorelapi/sim_broker.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"

namespace quorel_sim {

namespace {

int32_t RowCount(const TrData& data, const std::string& block) {
  auto rows = data.find(block);
  return rows == data.end() ? 0 : static_cast<int32_t>(rows->second.size());
}

// The field of the block's row; null when the block, the row or the field is missing.
const Field* FieldAt(const TrData& data, const std::string& block, const std::string& field,
                     int32_t row) {
  // The pointer returned leads into data, so callers use it under the lock and copy the value out
  // before letting go.
  auto rows = data.find(block);
  if (rows == data.end() || row < 0 || static_cast<size_t>(row) >= rows->second.size()) {
    return nullptr;
  }
  auto value = rows->second[row].find(field);
  return value == rows->second[row].end() ? nullptr : &value->second;
}

}  // namespace

// ---- inputs and fields ----------------------------------------------------------------------

int32_t SimBroker::SetTRField(const std::string& dsoId, const std::string& block,
                              const std::string& field, Field value, int32_t row) {
  std::scoped_lock lock(mutex_);
  // kMaxRow itself is still accepted; the limit bounds how far one call can grow the block and
  // keeps row + 1 from overflowing.
  if (dsoId.empty() || block.empty() || field.empty() || row < 0 || row > kMaxRow) {
    return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  }
  Block& rows = inputs_[dsoId][block];
  // Rows may be set in any order: row 3 of an empty block creates four rows, of which 0 to 2 stay
  // empty until set.
  if (rows.size() <= static_cast<size_t>(row)) rows.resize(row + 1);
  rows[row][field] = std::move(value);
  return QZASIM_OK;
}

// Selects the id and block that SetField and GetField work on until the next call. The setting is
// shared by all callers of this broker, not kept per window.
int32_t SimBroker::SetTRInfo(const std::string& dsoId, const std::string& block) {
  std::scoped_lock lock(mutex_);
  if (dsoId.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  info_tr_ = dsoId;
  info_block_ = block.empty() ? "InBlock1" : block;
  return QZASIM_OK;
}

int32_t SimBroker::SetField(const std::string& field, Field value, int32_t row) {
  // Copies the selection and gives up the lock, because SetTRField takes mutex_ itself.
  std::string dso, block;
  {
    std::scoped_lock lock(mutex_);
    if (info_tr_.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
    dso = info_tr_;
    block = info_block_;
  }
  return SetTRField(dso, block, field, std::move(value), row);
}

int32_t SimBroker::ResetTr(const std::string& dsoId) {
  std::scoped_lock lock(mutex_);
  // Clears pending inputs alone; replies already installed stay readable, and an id without inputs
  // is no error.
  inputs_.erase(dsoId);
  return QZASIM_OK;
}

int32_t SimBroker::GetRowCount(const std::string& dsoId, const std::string& block) {
  std::scoped_lock lock(mutex_);
  auto data = current_.find(dsoId);
  return data == current_.end() ? 0 : RowCount(data->second, block);
}

// Reads the latest data installed for the id, whether it came from a reply or a real-time notice.
// Before the first delivery there is none and the call fails.
int32_t SimBroker::GetTRField(const std::string& dsoId, const std::string& block,
                              const std::string& field, int32_t row, Field* out) {
  std::scoped_lock lock(mutex_);
  if (!out || row < 0) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  auto data = current_.find(dsoId);
  if (data == current_.end()) return Fail(QZASIM_ERR_NO_DATA);
  const Field* value = FieldAt(data->second, block, field, row);
  if (value == nullptr) return Fail(QZASIM_ERR_NO_DATA);
  *out = *value;
  return QZASIM_OK;
}

int32_t SimBroker::GetField(const std::string& field, int32_t row, Field* out) {
  std::string dso, block;
  {
    std::scoped_lock lock(mutex_);
    if (info_tr_.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
    dso = info_tr_;
    // A selection left on the default input block reads from OutBlock1, so a client can set its
    // inputs and read the reply with one SetTRInfo. Other block names are used as given.
    block = platform::SameText(info_block_, "InBlock1") ? "OutBlock1" : info_block_;
  }
  return GetTRField(dso, block, field, row, out);
}

// Looks at the reply kept for this one request, which a newer reply of the same id does not
// replace.
int32_t SimBroker::GetRowCountByReqID(int32_t reqId, const std::string& block) {
  std::scoped_lock lock(mutex_);
  auto data = by_req_id_.find(reqId);
  return data == by_req_id_.end() ? 0 : RowCount(data->second, block);
}

int32_t SimBroker::GetFieldStringByReqID(int32_t reqId, const std::string& block,
                                         const std::string& field, int32_t row,
                                         std::string* out) {
  std::scoped_lock lock(mutex_);
  auto data = by_req_id_.find(reqId);
  if (data == by_req_id_.end()) return Fail(QZASIM_ERR_NO_DATA);
  const Field* value = FieldAt(data->second, block, field, row);
  if (value == nullptr) return Fail(QZASIM_ERR_NO_DATA);
  *out = value->text;
  return QZASIM_OK;
}

int32_t SimBroker::ReleaseData(int32_t reqId) {
  std::scoped_lock lock(mutex_);
  // A second release of the same request fails, as does one for a reply already pushed out by
  // newer ones. The copy in current_ is not affected.
  if (by_req_id_.erase(reqId) == 0) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  return QZASIM_OK;
}

// Reads the first row of InBlock1 and no other. A missing block, row or field gives an empty text,
// so callers cannot tell it from a field set to nothing.
std::string SimBroker::InputLocked(const TrData& inputs, std::string_view field) const {
  auto block = inputs.find("InBlock1");
  if (block == inputs.end() || block->second.empty()) return {};
  auto value = block->second.front().find(field);
  return value == block->second.front().end() ? std::string() : value->second.text;
}

// ---- requests -------------------------------------------------------------------------------

SimBroker::Outcome SimBroker::TakeOutcomeLocked(const std::string& dsoId) {
  // Outcomes scripted for the id are used before those under "*", which serve any id. Each is
  // taken once; when both queues are empty a default Outcome applies.
  for (const std::string& key : {dsoId, std::string("*")}) {
    auto script = scripts_.find(key);
    if (script == scripts_.end() || script->second.empty()) continue;
    Outcome outcome = script->second.front();
    script->second.pop_front();
    return outcome;
  }
  return Outcome{};
}

void SimBroker::Remember(std::map<int32_t, TrData>& byId, int32_t id, TrData data) {
  // Request ids are handed out in rising order and the map is sorted by them, so the first entry
  // is the oldest: with 512 kept, storing one more drops the lowest id.
  byId[id] = std::move(data);
  while (byId.size() > kMaxKeptPerRequest) byId.erase(byId.begin());
}

// A failure returned from here means that no notice will follow. Once an id is returned, the
// result, good or bad, comes as a notice carrying that id in wParam.
int32_t SimBroker::Request(HWND window, const std::string& dsoId, int32_t releaseData,
                           int32_t nextReqId) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  if (!logged_in_ || link_down_) return Fail(QZASIM_ERR_NOT_CONNECTED);
  if (dsoId.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);

  TrData inputs;
  // Moved out before the outcome is known, so a refused request uses up its inputs too and the
  // next one for this id starts without any.
  if (auto it = inputs_.find(dsoId); it != inputs_.end()) {
    inputs = std::move(it->second);
    inputs_.erase(it);
  }
  Outcome outcome = TakeOutcomeLocked(dsoId);
  // Refusals and the request limit fail the call itself: no request id is spent. A refusal
  // scripted without a code gets the general one.
  if (outcome.kind == OutcomeKind::kRefuse) {
    return Fail(outcome.code ? outcome.code : QZASIM_ERR_REFUSED);
  }
  if (outcome.kind == OutcomeKind::kLimit) return Fail(QZASIM_ERR_REQUEST_COUNT);

  TrData reply;
  std::vector<Notice> followUps;
  std::string orderError;
  if (outcome.kind == OutcomeKind::kReply) {
    if (IsOrderDsoId(dsoId)) {
      const int32_t code = OrderLocked(dsoId, inputs, &reply, &orderError, &followUps);
      // A refused order is still an accepted request: it gets an id, and the reason arrives later
      // as an error notice with the text from OrderLocked.
      if (code != QZASIM_OK) {
        outcome.kind = OutcomeKind::kError;
        outcome.code = QZASIM_ERR_FAILED;
        outcome.message = orderError;
      }
    } else if (!ReplyLocked(dsoId, inputs, &reply)) {
      return Fail(QZASIM_ERR_UNKNOWN_TR);
    }
  }

  const int32_t reqId = next_req_id_++;
  // Reached by requests that were given an id, so a refused call leaves the recorded inputs of the
  // one before.
  last_inputs_[dsoId] = std::move(inputs);
  last_release_data_ = releaseData;
  HWND target = window ? window : main_window_;

  Notice notice;
  notice.target = target;
  notice.wparam = reqId;
  // A negative delay means none was scripted; 0 is a real value and delivers at once.
  int32_t delay = outcome.delay_ms >= 0 ? outcome.delay_ms : reply_delay_ms_;
  switch (outcome.kind) {
    case OutcomeKind::kReply: {
      notice.offset = kDataMessage;
      notice.has_block = true;
      notice.block_id = dsoId;
      notice.block_req_id = reqId;
      // The reply is handed to the notice and not to current_, so until delivery the client still
      // reads the previous data of this id.
      notice.install = std::move(reply);
      notice.install_req_id = reqId;
      ScheduleLocked(std::move(notice), delay);
      // Follow-ups trail the reply so that the client learns the order number before it gets
      // notices about it: with a reply delay of 200 and a fill delay of 300 they are due after 500
      // ms.
      for (Notice& followUp : followUps) ScheduleLocked(std::move(followUp), delay + fill_delay_ms_);
      break;
    }
    case OutcomeKind::kTimeout:
    case OutcomeKind::kError:
    case OutcomeKind::kKind: {
      int32_t kind = QZASIM_ERR_FAILED;
      if (outcome.kind == OutcomeKind::kTimeout) kind = QZASIM_ERR_TIMEOUT;
      if (outcome.kind == OutcomeKind::kKind) kind = outcome.code;
      // A timeout without a delay of its own waits timeout_ms_ in place of the usual reply delay.
      if (outcome.kind == OutcomeKind::kTimeout && outcome.delay_ms < 0) delay = timeout_ms_;
      std::string text = outcome.message;
      if (text.empty()) {
        // A kind without a text borrows the general failure's text; the notice still reports the
        // kind itself in lParam.
        auto known = ErrorTexts().find(kind);
        text = known == ErrorTexts().end() ? ErrorTexts().at(QZASIM_ERR_FAILED) : known->second;
      }
      // Stored under the request id right away, so the text is there when the notice arrives. The
      // same limit as for replies applies, lowest id first.
      error_texts_[reqId] = std::move(text);
      while (error_texts_.size() > kMaxKeptPerRequest) error_texts_.erase(error_texts_.begin());
      notice.offset = kErrorMessage;
      notice.lparam = kind;
      ScheduleLocked(std::move(notice), delay);
      break;
    }
    // A silent outcome returns an id for which no notice comes. The other two have already
    // returned above and are listed to complete the switch.
    case OutcomeKind::kSilent:
    case OutcomeKind::kRefuse:
    case OutcomeKind::kLimit:
      break;
  }
  return reqId;
}

void SimBroker::MakeOverQuoteLocked(const TrData& inputs, TrData& reply) const {
  // A quote, book or chart asks by "jongcode"; the order and account tables ("jong_code") and the
  // lists ("shtcode") are not about one stock.
  std::string code = platform::Trim(InputLocked(inputs, "jongcode"));
  // Keeps the last six characters, so a prefixed code such as "A111110" is looked up as "111110".
  if (code.size() > 6) code = code.substr(code.size() - 6);
  const Stock* stock = code.empty() ? nullptr : FindStockLocked(code);
  // Just stocks flagged universe and with a known price are made over; for others the table stays
  // as the scenario wrote it.
  if (!stock || !stock->universe || stock->price <= 0) return;
  int64_t written = FirstCurrentPrice(reply);
  // A reply without a current price, a chart for one, is taken as written at the price of a listed
  // stock outside the universe. The inner break leaves one market; the outer loop goes on if that
  // price was not positive.
  for (auto market = markets_.begin(); written <= 0 && market != markets_.end(); ++market) {
    for (const Stock& listed : market->second) {
      if (listed.universe) continue;
      written = listed.price;
      break;
    }
  }
  // For a table written at 70000 and a stock at 12000 the shift is -58000, so a close of 70500
  // becomes 12500. With no known written price the shift is 0 and the code fields alone change.
  MakeOverToStock(reply, stock->code, written > 0 ? stock->price - written : 0);
}

// False means that the id has neither a table nor generated rows, which Request reports as an
// unknown id. An unknown account is no failure here: it gives empty lists and zero amounts.
bool SimBroker::ReplyLocked(const std::string& dsoId, const TrData& inputs, TrData* reply) {
  // A table of the id for one stock ("300008|111110") comes before the id's own table.
  auto table = replies_.end();
  for (const char* field : {"jongcode", "jong_code", "shtcode"}) {
    std::string code = platform::Trim(InputLocked(inputs, field));
    if (code.size() > 6) code = code.substr(code.size() - 6);  // "000000" + code of 401001
    if (code.empty()) continue;
    table = replies_.find(dsoId + "|" + code);
    // A code without a table of its own does not end the search; the next field is tried, and
    // after the last one table is end() again.
    if (table != replies_.end()) break;
  }
  const bool idTable = table == replies_.end();
  if (idTable) table = replies_.find(dsoId);
  // These ids are built from the broker's state and need no table. If there is one it serves as a
  // base: fields and blocks not written below keep its values.
  const bool generated = dsoId == "202021" || dsoId == "210006" || dsoId == "210016" ||
                         dsoId == "215001" || dsoId == "309002";
  if (table == replies_.end() && !generated) return false;
  if (table != replies_.end()) *reply = table->second;
  // A table written for the one stock already fits it, so just the id's general table is made
  // over.
  if (idTable && table != replies_.end()) MakeOverQuoteLocked(inputs, *reply);
  if (!generated) return true;

  if (dsoId == "309002") {
    // One row per listed code ("a;b;c;") that the code lists know.
    Block& rows = (*reply)["OutBlock1"];
    rows.clear();
    for (const std::string& code : SplitKeys(InputLocked(inputs, "jongcodelist"))) {
      const Stock* stock = FindStockLocked(code);
      // An unknown code leaves no row, so row numbers need not match positions in the request's
      // list; jongcode tells which stock a row is for.
      if (!stock) continue;
      Row row;
      row["jongcode"] = TextField(stock->code);
      row["jongname"] = TextField(stock->name);
      row["curjuka"] = NumberField(stock->price);
      row["debi"] = NumberField(int64_t{0});
      row["debirate"] = NumberField(0.0);
      row["volume"] = NumberField(int64_t{0});
      rows.push_back(std::move(row));
    }
    return true;
  }

  // The account number is read from acnt_aid and, when that is empty, from kyejwa.
  const std::string accountNo = !InputLocked(inputs, "acnt_aid").empty()
                                    ? InputLocked(inputs, "acnt_aid")
                                    : InputLocked(inputs, "kyejwa");
  Account* account = FindAccountLocked(accountNo);
  auto stockName = [this](const std::string& code) {
    const Stock* stock = FindStockLocked(code);
    return stock ? stock->name : std::string();
  };
  auto codeAndName = [&](const std::string& code) { return code + "/" + stockName(code); };

  if (dsoId == "215001") {
    // Reuses the table's first row if there is one, so its other fields survive; otherwise a row
    // is added.
    Row& row = (*reply)["OutBlock1"].empty() ? (*reply)["OutBlock1"].emplace_back()
                                             : (*reply)["OutBlock1"].front();
    const int64_t deposit = account ? account->deposit : 0;
    row["margin_amt"] = NumberField(static_cast<double>(deposit));
    row["max_amt"] = NumberField(static_cast<double>(deposit));
    return true;
  }
  if (dsoId == "202021") {
    // Each holding adds one row to both blocks, so row n of OutBlock4 names the stock in row n of
    // OutBlock2. Rows from the table are cleared first, as they would mix with the account's real
    // holdings.
    Block& rows = (*reply)["OutBlock2"];
    Block& names = (*reply)["OutBlock4"];
    rows.clear();
    names.clear();
    double book = 0, eval = 0;
    if (account) {
      for (const auto& [code, held] : account->positions) {
        // Positions sold out completely remain in the map with quantity 0 and are not shown.
        if (held.qty <= 0) continue;
        const Stock* stock = FindStockLocked(code);
        // A holding missing from the code lists is valued at its average price, which makes its
        // profit 0.
        const int64_t price = stock ? stock->price : held.avg_price;
        // Counts what open sell orders have yet to fill, by the same rule as the check in
        // OrderLocked: with 10 held and 4 still on sale, medo_cnt shows 6.
        int64_t selling = 0;
        for (const Order& order : orders_) {
          if (order.open && !order.buy && order.account == account->number && order.code == code) {
            selling += order.qty - order.filled;
          }
        }
        const double bookAmt = static_cast<double>(held.avg_price * held.qty);
        const double evalAmt = static_cast<double>(price * held.qty);
        book += bookAmt;
        eval += evalAmt;
        Row row;
        row["stk_code"] = TextField(code);
        row["jangbu_price"] = NumberField(static_cast<double>(held.avg_price));
        row["curju_price"] = NumberField(static_cast<double>(price));
        row["debi"] = NumberField(int64_t{0});
        row["debirate"] = NumberField(0.0);
        row["cur_qty_cnt"] = NumberField(static_cast<double>(held.qty));
        row["medo_cnt"] = NumberField(static_cast<double>(std::max<int64_t>(held.qty - selling, 0)));
        row["cur_book_amt"] = NumberField(bookAmt);
        row["curprice_amt"] = NumberField(evalAmt);
        row["evalprofit_amt"] = NumberField(evalAmt - bookAmt);
        // Ten shares bought at 1000 and now at 1100 give (11000 - 10000) / 10000 * 100 = 10. The
        // test avoids a division by zero when the book amount is 0.
        row["profit_rate"] = NumberField(bookAmt > 0 ? (evalAmt - bookAmt) / bookAmt * 100 : 0.0);
        row["m_gubun"] = TextField("현금");
        row["fee_amt"] = NumberField(0.0);
        row["tax_amt"] = NumberField(0.0);
        row["jgo_ratio"] = NumberField(0.0);
        row["fee_rate"] = NumberField(0.015);
        row["tax_rate1"] = NumberField(0.18);
        row["tax_rate2"] = NumberField(0.0);
        row["loan_date"] = TextField("00000000");
        rows.push_back(std::move(row));
        Row name;
        name["stk_code"] = TextField(code);
        name["stk_name"] = TextField(codeAndName(code));
        names.push_back(std::move(name));
      }
    }
    Row& summary = (*reply)["OutBlock1"].empty() ? (*reply)["OutBlock1"].emplace_back()
                                                 : (*reply)["OutBlock1"].front();
    const double deposit = account ? static_cast<double>(account->deposit) : 0;
    // The three deposit fields show the same figure, since a fill changes the deposit at once and
    // no settlement days are simulated.
    summary["dpo"] = NumberField(deposit);
    summary["d1_dpo"] = NumberField(deposit);
    summary["d2_dpo"] = NumberField(deposit);
    summary["tot_book_amt"] = NumberField(book);
    summary["tot_eval_amt"] = NumberField(eval);
    summary["tot_sb_pl"] = NumberField(eval - book);
    // Worked out from the totals, so large holdings weigh more than an average of the rows' rates
    // would give them.
    summary["tot_sb_rt"] = NumberField(book > 0 ? (eval - book) / book * 100 : 0.0);
    return true;
  }

  // Open orders (210006) and today's orders (210016) of the account.
  const bool openOnly = dsoId == "210006";
  // An empty filter lists the orders of all stocks; otherwise it must equal the order's code
  // exactly, without the cut to six characters used for the tables.
  const std::string stockFilter = platform::Trim(InputLocked(inputs, "jong_code"));
  Block& rows = (*reply)["OutBlock2"];
  rows.clear();
  double buyAmt = 0, sellAmt = 0;
  for (const Order& order : orders_) {
    if (!account || order.account != account->number) continue;
    if (openOnly && !order.open) continue;
    if (!stockFilter.empty() && order.code != stockFilter) continue;
    // A closed order has nothing left to fill, whatever its count: 10 with 4 filled shows 6 while
    // open and 0 after a cancel.
    const int64_t remaining = order.open ? order.qty - order.filled : 0;
    Row row;
    row["order_no"] = TextField(std::to_string(order.no));
    row["jong_code"] = TextField(codeAndName(order.code));
    row["order_gubun"] = TextField(SideText(order.buy) + order.kind_text);
    row["order_price"] = NumberField(order.price);
    row["order_cnt"] = NumberField(order.qty);
    row["non_contract_cnt"] = NumberField(remaining);
    row["jong_code_hide"] = TextField(order.code);
    row["credit_gubun"] = TextField(order.credit ? "유통융자" : "보통");
    row["meme_gubun"] = TextField("보통");
    row["trade_gubun"] = TextField("");
    if (openOnly) {
      const Stock* stock = FindStockLocked(order.code);
      // Same rule as the market field of OrderNoticeLocked: 2 for market class "11", otherwise 1,
      // also when the stock is unknown.
      row["jang_gubun"] = NumberField(static_cast<int64_t>(
          stock && stock->market_class == "11" ? 2 : 1));
    } else {
      row["org_order_no"] = TextField(order.orig_no ? std::to_string(order.orig_no) : "");
      row["contract_cnt"] = TextField("{{FF000000}}" + std::to_string(order.filled));
      // The price of the latest fill, not an average over several; 0 until something is filled.
      // contract_cnt_hide below repeats the filled count as a plain number without the text
      // prefix.
      row["contract_price"] = NumberField(order.filled ? order.last_fill_price : int64_t{0});
      row["sum_contract_cnt"] = TextField("{{FF000000}}" + std::to_string(order.filled));
      row["mod_can_gubun"] = TextField(order.kind_text);
      // One filled share is enough to turn the state from accepted to filled.
      row["order_proc_gubun"] = TextField(order.filled ? "체결" : "접수");
      row["mod_can_cnt"] = TextField("0");
      row["contract_cnt_hide"] = NumberField(order.filled);
      (order.buy ? buyAmt : sellAmt) += static_cast<double>(order.filled * order.last_fill_price);
    }
    rows.push_back(std::move(row));
  }
  // Just 210016 gets totals; for 210006 OutBlock1 stays as the table had it, or absent without a
  // table.
  if (!openOnly) {
    Row& summary = (*reply)["OutBlock1"].empty() ? (*reply)["OutBlock1"].emplace_back()
                                                 : (*reply)["OutBlock1"].front();
    summary["mesu_yakjeong_amt"] = NumberField(buyAmt);
    summary["medo_yakjeong_amt"] = NumberField(sellAmt);
  }
  return true;
}

}  // namespace quorel_sim
