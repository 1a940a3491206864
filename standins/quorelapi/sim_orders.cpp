/*
 * Takes simulated orders, books their fills and builds the notices about them. OrderLocked checks
 * a request against the account and the code lists, records it in orders_ and collects follow-up
 * notices, which Request schedules after the reply. A fill is not booked on acceptance: its notice
 * carries a function that looks the order up at delivery and applies the fill then, so a change or
 * cancel that comes first wins. ApplyFillLocked is where deposit and positions move. The methods
 * ending in Locked expect mutex_ to be held.
 */
#include "standins/quorelapi/sim_broker.h"

#include <algorithm>
#include <utility>

#include "platform/format.h"
#include "platform/text.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"

namespace quorel_sim {

// ---- orders ---------------------------------------------------------------------------------

bool SimBroker::IsOrderDsoId(std::string_view dsoId) const {
  // 100001 and 101001 buy, 100002 and 101002 sell, 100003 changes and 100004 cancels an order; the
  // 101 pair marks the order as credit.
  return dsoId == "100001" || dsoId == "100002" || dsoId == "100003" || dsoId == "100004" ||
         dsoId == "101001" || dsoId == "101002";
}

// All refusals come before the first change of state, so a refused order uses up no number, leaves
// the original order open and touches neither reply nor followUps; only the error text is set.
int32_t SimBroker::OrderLocked(const std::string& dsoId, const TrData& inputs, TrData* reply,
                               std::string* error, std::vector<Notice>* followUps) {
  // A code passed here needs an entry in ErrorTexts, since at() throws for a missing key.
  auto refuse = [&](int32_t code) {
    *error = ErrorTexts().at(code);
    return code;
  };
  Account* account = FindAccountLocked(platform::Trim(InputLocked(inputs, "acnt_aid")));
  if (!account) return refuse(QZASIM_ERR_UNKNOWN_ACCOUNT);
  if (account->password != InputLocked(inputs, "passwd")) {
    return refuse(QZASIM_ERR_ACCOUNT_PASSWORD);
  }
  const std::string code = platform::Trim(InputLocked(inputs, "jong_code"));
  const int64_t qty = platform::Atoi64(InputLocked(inputs, "order_cnt"));
  const int64_t price = platform::Atoi64(InputLocked(inputs, "order_price"));

  Order order;
  order.account = account->number;
  if (dsoId == "100003" || dsoId == "100004") {
    const int32_t origNo = platform::Atoi(InputLocked(inputs, "org_order_no"));
    // The original must be open and belong to the same account, so an order that is filled,
    // cancelled or already replaced is refused here.
    auto original = std::find_if(orders_.begin(), orders_.end(), [&](const Order& o) {
      return o.no == origNo && o.open && o.account == account->number;
    });
    if (original == orders_.end()) return refuse(QZASIM_ERR_NO_ORDER);
    const int64_t remaining = original->qty - original->filled;
    order.orig_no = origNo;
    order.code = original->code;
    order.buy = original->buy;
    order.credit = original->credit;
    if (dsoId == "100003") {
      order.kind_text = "정정";
      // For an original of 10 with 4 filled, 6 remain: asking for 8 gives 6, and asking for 0 also
      // gives 6. A price of 0 or less keeps the original's price.
      order.qty = qty > 0 ? std::min(qty, remaining) : remaining;
      order.price = price > 0 ? price : original->price;
    } else {
      order.kind_text = "취소";
      order.qty = remaining;
      order.price = original->price;
      // A cancel is recorded as an order that is closed from the start, so no fill can match its
      // number.
      order.open = false;
    }
    // Change and cancel alike close the original; a fill already scheduled for its number then
    // finds no open order and is dropped at delivery.
    original->open = false;
  } else {
    const Stock* stock = FindStockLocked(code);
    if (!stock) return refuse(QZASIM_ERR_UNKNOWN_CODE);
    if (qty <= 0) return refuse(QZASIM_ERR_ORDER_QTY);
    order.code = code;
    order.buy = dsoId == "100001" || dsoId == "101001";
    order.credit = dsoId == "101001" || dsoId == "101002";
    order.qty = qty;
    // Without a positive price the order is priced at the code list's price, so the deposit check
    // below has a figure to work with: 10 at 70000 need 700000.
    order.price = price > 0 ? price : stock->price;
    if (order.buy && order.price * order.qty > account->deposit) {
      return refuse(QZASIM_ERR_DEPOSIT);
    }
    if (!order.buy) {
      // What open sell orders still have to fill is already spoken for: with 10 held and an open
      // sell of 6 of which 2 are filled, 10 - 4 = 6 can be sold and an order for 7 is refused. The
      // count() test keeps operator[] from adding an empty position.
      int64_t sellable = account->positions.count(code) ? account->positions[code].qty : 0;
      for (const Order& o : orders_) {
        if (o.open && !o.buy && o.account == account->number && o.code == code) {
          sellable -= o.qty - o.filled;
        }
      }
      if (qty > sellable) return refuse(QZASIM_ERR_SELL_QTY);
    }
  }
  order.no = next_order_no_++;
  orders_.push_back(order);

  Row row;
  row["msg"] = TextField("주문이 정상 접수되었습니다. 주문번호:" + std::to_string(order.no));
  row["order_no"] = NumberField(static_cast<int64_t>(order.no));
  (*reply)["OutBlock1"].push_back(std::move(row));

  // '1' and '2' stand for an accepted buy and sell, 'M' and 'm' for a change, 'C' and 'c' for a
  // cancel; fills use '4' and '8'.
  char kind = order.buy ? '1' : '2';
  if (order.kind_text == "정정") kind = order.buy ? 'M' : 'm';
  if (order.kind_text == "취소") kind = order.buy ? 'C' : 'c';
  followUps->push_back(OrderNoticeLocked(order, kind, 0, 0));
  // The fill is listed ahead of the account notice because its delivery is what changes the
  // account. Zero quantity and price mean all that remains at the order's price. Without
  // auto_fill_ an open order waits for FillOrder.
  if (order.open && auto_fill_) {
    followUps->push_back(FillNoticeLocked(order.no, 0, 0));
    followUps->push_back(AccountNoticeLocked(order.account));
  } else if (!order.open) {
    followUps->push_back(AccountNoticeLocked(order.account));
  }
  return QZASIM_OK;
}

// The row is a snapshot taken at the call, so for a fill this must run after ApplyFillLocked or
// chesum would miss it. A positive cheQty also uses up a fill number.
SimBroker::Notice SimBroker::OrderNoticeLocked(const Order& order, char kind, int64_t cheQty,
                                               int64_t chePrice) {
  const Stock* stock = FindStockLocked(order.code);
  const std::string name = stock ? stock->name : std::string();
  Row row;
  row["jijumno"] = TextField("001");
  row["market"] = TextField(stock && stock->market_class == "11" ? "2" : "1");
  row["jang"] = TextField(stock ? stock->market_class : "");
  row["ordno"] = NumberField(static_cast<int64_t>(order.no));
  row["cheno"] = NumberField(static_cast<int64_t>(cheQty > 0 ? next_fill_no_++ : 0));
  row["origno"] = NumberField(static_cast<int64_t>(order.orig_no));
  row["jumunuv"] = NumberField(order.price);
  row["jumunqty"] = NumberField(order.qty);
  row["corqty"] = NumberField(order.kind_text.empty() ? int64_t{0} : order.qty);
  row["cheuv"] = NumberField(chePrice);
  row["cheqty"] = NumberField(cheQty);
  row["chesum"] = NumberField(order.filled);
  row["trtime"] = NumberField(TimeNumber());
  row["op_id"] = TextField("");
  row["custseq"] = TextField(order.account);
  row["gubun48"] = TextField(std::string(1, kind));
  row["stkcode"] = TextField(order.code + "/" + name);
  row["stkname"] = TextField(name);
  row["bpip"] = TextField("");
  row["trtime2"] = TextField(TimeText());
  row["price"] = TextField(std::to_string(chePrice > 0 ? chePrice : order.price));
  return RealDataNotice("70", "", TrData{{"OutBlock1", Block{std::move(row)}}});
}

// The block names the account and carries no amounts; a client has to request the balance to see
// what changed.
SimBroker::Notice SimBroker::AccountNoticeLocked(const std::string& account) {
  Row row;
  row["custseq"] = TextField(account);
  row["gubun"] = TextField("1");
  return RealDataNotice("74", "", TrData{{"OutBlock1", Block{std::move(row)}}});
}

// Callers cap qty at what remains of the order. A false return means nothing was changed.
bool SimBroker::ApplyFillLocked(Order& order, int64_t qty, int64_t price) {
  Account* account = FindAccountLocked(order.account);
  if (!account || !order.open || qty <= 0) return false;
  order.filled += qty;
  order.last_fill_price = price;
  if (order.filled >= order.qty) order.open = false;
  Position& held = account->positions[order.code];
  if (order.buy) {
    // The cost must be taken before held.qty grows. Holding 10 at 1000 and buying 5 at 1100 costs
    // 15500, and 15500 / 15 gives 1033, the fraction cut off.
    const int64_t cost = held.avg_price * held.qty + price * qty;
    held.qty += qty;
    held.avg_price = held.qty > 0 ? cost / held.qty : 0;
    account->deposit -= price * qty;
  } else {
    // A sale leaves the average price alone until the position is empty. The emptied position
    // stays in the map with quantity 0, so readers have to skip it.
    held.qty = std::max<int64_t>(held.qty - qty, 0);
    if (held.qty == 0) held.avg_price = 0;
    account->deposit += price * qty;
  }
  return true;
}

// A fill decided at delivery: the order may have been changed or cancelled meanwhile.
SimBroker::Notice SimBroker::FillNoticeLocked(int32_t orderNo, int64_t qty, int64_t price) {
  Notice notice = RealDataNotice("70", "", std::nullopt);
  // Captures the order's number and not a reference, because orders_ can change before Deliver
  // calls this under mutex_.
  notice.prepare = [this, orderNo, qty, price](Notice& n) {
    auto order = std::find_if(orders_.begin(), orders_.end(),
                              [&](const Order& o) { return o.no == orderNo && o.open; });
    if (order == orders_.end()) return false;
    const int64_t remaining = order->qty - order->filled;
    // With 6 remaining, a quantity of 10 fills 6, 2 fills 2, and 0 fills all 6.
    const int64_t fillQty = qty > 0 ? std::min(qty, remaining) : remaining;
    const int64_t fillPrice = price > 0 ? price : order->price;
    if (!ApplyFillLocked(*order, fillQty, fillPrice)) return false;
    Notice filled = OrderNoticeLocked(*order, order->buy ? '4' : '8', fillQty, fillPrice);
    // The notice already has its id and offset, so just the data of the freshly built one is taken
    // over.
    n.install = std::move(filled.install);
    return true;
  };
  return notice;
}

// Success means that the fill is scheduled. It is booked at delivery and dropped if the order
// closes before that; the account notice goes out either way.
int32_t SimBroker::FillOrder(int32_t orderNo, int32_t qty, int32_t price) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return QZASIM_ERR_NOT_INITIALIZED;
  auto order = std::find_if(orders_.begin(), orders_.end(),
                            [&](const Order& o) { return o.no == orderNo && o.open; });
  if (order == orders_.end()) return QZASIM_ERR_NO_ORDER;
  const std::string account = order->account;
  ScheduleLocked(FillNoticeLocked(orderNo, qty, price), 0);
  ScheduleLocked(AccountNoticeLocked(account), 0);
  return QZASIM_OK;
}

}  // namespace quorel_sim
