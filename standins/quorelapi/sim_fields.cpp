/*
 * Converts field values between scenario JSON, the text kept in a Field and the numbers or bytes
 * read from it, and rewrites quote tables for another stock. A Field holds its value as text plus
 * a flag telling text from number. ParseBlocks and BlocksToJson walk blocks and rows in opposite
 * directions, through FromJson and ToJson for the single values. FirstCurrentPrice finds the price
 * a table is written at, and MakeOverToStock moves its prices by a given shift. Both read prices
 * by the same rule, PriceOf.
 */
#include "standins/quorelapi/sim_broker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/text.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"

namespace quorel_sim {

const std::map<int32_t, const char*>& ErrorTexts() {
  // Built on the first call and kept from then on, so the returned reference stays good.
  static const std::map<int32_t, const char*> texts = {
      {QZASIM_ERR_NOT_INITIALIZED, "초기화되지 않았습니다."},
      {QZASIM_ERR_NOT_CONNECTED, "서버에 접속되어 있지 않습니다."},
      {QZASIM_ERR_INVALID_ARGUMENT, "잘못된 인자입니다."},
      {QZASIM_ERR_UNKNOWN_TR, "등록되지 않은 TR입니다."},
      {QZASIM_ERR_REQUEST_COUNT, "요청 카운트를 초과하였습니다. 잠시 후 다시 요청하십시오."},
      {QZASIM_ERR_REFUSED, "요청이 거부되었습니다."},
      {QZASIM_ERR_NO_DATA, "데이터가 없습니다."},
      {QZASIM_ERR_UNKNOWN_USER, "등록되지 않은 사용자입니다."},
      {QZASIM_ERR_WRONG_PASSWORD, "비밀번호가 일치하지 않습니다."},
      {QZASIM_ERR_WRONG_CERT_PASSWORD, "인증서 비밀번호가 일치하지 않습니다."},
      {QZASIM_ERR_ACCOUNT_PASSWORD, "계좌 비밀번호가 일치하지 않습니다."},
      {QZASIM_ERR_UNKNOWN_ACCOUNT, "등록되지 않은 계좌입니다."},
      {QZASIM_ERR_UNKNOWN_CODE, "종목코드가 올바르지 않습니다."},
      {QZASIM_ERR_ORDER_QTY, "주문수량이 올바르지 않습니다."},
      {QZASIM_ERR_SELL_QTY, "매도가능수량이 부족합니다."},
      {QZASIM_ERR_NO_ORDER, "원주문이 존재하지 않습니다."},
      {QZASIM_ERR_DEPOSIT, "주문가능금액이 부족합니다."},
      {QZASIM_ERR_AUTO_REGIST, "실시간 등록에 실패하였습니다."},
      {QZASIM_ERR_NOT_REGISTERED, "등록되지 않은 실시간입니다."},
      {QZASIM_ERR_NOT_LOADED, "준비되지 않았습니다."},
      {QZASIM_ERR_TIMEOUT, "응답 시간이 초과되었습니다."},
      {QZASIM_ERR_FAILED, "요청이 실패하였습니다."},
  };
  return texts;
}

// Decides by the absence of a point or exponent: "12" is whole, "1.5" and "1e3" are not. Nothing
// else is checked, so an empty text passes too. Whole numbers thus avoid double, which cannot hold
// every large int64_t.
bool IsIntegerText(std::string_view text) { return text.find_first_of(".eE") == text.npos; }

Field NumberField(int64_t value) { return Field{std::to_string(value), false, 0}; }
Field NumberField(double value) {
  // The JSON writer keeps a mark of the type: 5.0 becomes "5.0", which IsIntegerText still sees as
  // a fraction, where std::to_string would pad it to six decimals.
  nlohmann::json number = value;
  return Field{number.dump(), false, 0};
}
Field TextField(std::string text) { return Field{std::move(text), true, 0}; }

Field FromJson(const nlohmann::json& value) {
  if (value.is_string()) return TextField(value.get<std::string>());
  // The cast is needed, since a plain int would be ambiguous between the int64_t and double
  // overloads.
  if (value.is_boolean()) return NumberField(static_cast<int64_t>(value.get<bool>() ? 1 : 0));
  if (value.is_number()) return Field{value.dump(), false, 0};
  if (value.is_null()) return TextField("");
  // Arrays and objects are kept as their JSON text.
  return TextField(value.dump());
}

// Does not restore every original type: a boolean comes back as 1 or 0, and a null as an empty
// text.
nlohmann::json ToJson(const Field& field) {
  if (field.is_text) return field.text;
  if (IsIntegerText(field.text)) return platform::Atoi64(field.text);
  return platform::Atof(field.text);
}

Row ParseRow(const nlohmann::json& object) {
  Row row;
  if (!object.is_object()) return row;
  for (const auto& [name, value] : object.items()) {
    if (name == "_attr") continue;
    row[name] = FromJson(value);
  }
  // Attributes need a pass after the values. Assigning a field resets its attr to 0, and "_attr"
  // sorts before lowercase names, so setting them in the first loop would lose them.
  if (auto attrs = object.find("_attr"); attrs != object.end() && attrs->is_object()) {
    for (const auto& [name, value] : attrs->items()) {
      // A name without a value gets a field of its own here. Only the low 8 bits are kept, so 257
      // becomes 1.
      if (value.is_number_integer()) row[name].attr = static_cast<uint8_t>(value.get<int>());
    }
  }
  return row;
}

// "HH:MM:SS" and HHMMSS of the simulated broker's clock (the process's local time).
std::string TimeText() { return platform::FormatDateTime("hh:nn:ss", platform::Now()); }
// The digits are read as one number, so a leading zero is lost: 09:05:07 gives 90507.
int64_t TimeNumber() {
  return platform::StrToInt64Def(platform::FormatDateTime("hhnnss", platform::Now()), 0);
}

std::string SideText(bool buy) { return buy ? "{{FF000000}}매수" : "{{0000FF00}}매도"; }

std::vector<std::string> SplitKeys(const std::string& keys) {
  std::vector<std::string> out;
  for (const std::string& part : platform::SplitString(keys, ";")) {
    std::string key = platform::Trim(part);
    if (!key.empty()) out.push_back(std::move(key));
  }
  // There is at least one key in the result. "A; ;B" gives "A" and "B", while an empty list or ";"
  // gives a single empty key, so a caller's loop still runs once.
  if (out.empty()) out.emplace_back();
  return out;
}

bool BlockNameLess::operator()(std::string_view a, std::string_view b) const {
  return platform::CompareText(a, b) < 0;
}

TrData ParseBlocks(const nlohmann::json& blocks) {
  TrData data;
  if (!blocks.is_object()) return data;
  for (const auto& [name, rows] : blocks.items()) {
    // The block is created before its rows are looked at, so one whose value is neither array nor
    // object still exists, with no rows.
    Block& block = data[name];
    if (rows.is_array()) {
      for (const auto& row : rows) block.push_back(ParseRow(row));
    } else if (rows.is_object()) {
      block.push_back(ParseRow(rows));
    }
  }
  return data;
}

nlohmann::json BlocksToJson(const TrData& data) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, block] : data) {
    nlohmann::json rows = nlohmann::json::array();
    for (const Row& row : block) {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [field, value] : row) object[field] = ToJson(value);
      rows.push_back(std::move(object));
    }
    out[name] = std::move(rows);
  }
  return out;
}

int64_t FieldInt64(const Field& field) {
  if (IsIntegerText(field.text)) return platform::Atoi64(field.text);
  // Fractions are cut toward zero: "2.7" gives 2 and "-2.7" gives -2.
  const double value = std::trunc(platform::Atof(field.text));
  // Casting a double outside the int64_t range is undefined, so values are capped slightly inside
  // the limits of about 9.22e18.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

double FieldDouble(const Field& field) { return platform::Atof(field.text); }

namespace {

// A price as the scenario writes it: a number, or a text of digits alone; 0 for anything else.
int64_t PriceOf(const Field& field) {
  if (!field.is_text) return FieldInt64(field);
  // "1500" is a price, but "1,500", "+1500" and an empty text give 0, which the callers take as no
  // price.
  const bool digits =
      !field.text.empty() && std::all_of(field.text.begin(), field.text.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
  return digits ? platform::Atoi64(field.text) : 0;
}

bool IsPriceField(std::string_view field) {
  return std::find(std::begin(kPriceFields), std::end(kPriceFields), field) !=
         std::end(kPriceFields);
}

}  // namespace

// Takes the first positive "curjuka" in block order, then row order. A zero or unreadable one is
// passed over and the search goes on; 0 means that none was found.
int64_t FirstCurrentPrice(const TrData& data) {
  for (const auto& [name, rows] : data) {
    for (const Row& row : rows) {
      if (auto current = row.find("curjuka"); current != row.end()) {
        if (const int64_t price = PriceOf(current->second); price > 0) return price;
      }
    }
  }
  return 0;
}

// Adding one shift to every price keeps the distances between them: with a shift of 22000, prices
// of 50000 and 49500 become 72000 and 71500. Zero and unreadable prices stay as they are, so an
// empty quote does not turn into a real one.
void MakeOverToStock(TrData& data, std::string_view code, int64_t shift) {
  for (auto& [name, rows] : data) {
    for (Row& row : rows) {
      for (auto& [field, value] : row) {
        if (field == "jongcode") {
          value.text = std::string(code);
          continue;
        }
        // With a shift of 0 the codes are still replaced and only the prices are left alone.
        if (shift == 0 || !IsPriceField(field)) continue;
        // A text stays a text, so that its getters read it as before.
        if (const int64_t price = PriceOf(value); price > 0) {
          value.text = std::to_string(price + shift);
        }
      }
    }
  }
}

uint8_t FieldByte(const Field& field) {
  // A text of one character gives its character code, so text "5" is 53 while the number 5 is 5.
  // Everything else is read as a number and cut to its low 8 bits: text "65" gives 65 and 300
  // gives 44.
  if (field.is_text && field.text.size() == 1) return static_cast<uint8_t>(field.text[0]);
  return static_cast<uint8_t>(FieldInt64(field));
}

}  // namespace quorel_sim
