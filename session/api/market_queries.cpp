/*
 * Sends four fixed queries over the session connection, stores the answers as small flag arrays,
 * and answers the host's pricing questions from those arrays without asking the server again. A
 * query carries only the user's id; its reply comes back through ParseFixedReply, which picks the
 * parser by TR code. The 204036 reply starts query 760011 in turn. The stock answers combine the
 * agreements with the market flags, while the futures answers go from a code to its product, then
 * its exchange, then that exchange's pricing entry.
 */
#include "session/api/market_queries.h"

#include <fmt/format.h>

#include <utility>

#include "platform/text.h"
#include "session/api/api_config.h"
#include "session/api/api_helpers.h"
#include "session/api/code_lookup.h"
#include "session/codes/code.h"
#include "session/codes/code_table.h"
#include "session/codes/code_table_mng.h"
#include "session/codes/wide_field.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net_buffer.h"
#include "session/user/user_info.h"

namespace zvkapi {
namespace {

// A result given by a flag: 1 when it is 0, 0 when positive, the flag itself when negative.
int ByFlag(int32_t flag) { return flag == 0 ? 1 : flag > 0 ? 0 : flag; }

}  // namespace

// Builds the body as two zero bytes, the id's length as a 16-bit little-endian number, then the
// id. The length counts CP949 bytes, not UTF-16 characters, so it is taken after the conversion: a
// six-byte id gives 00 00 06 00 and a body of 10 bytes. Without a session connection nothing is
// sent and the caller is not told.
void CMarketQueries::SendFixedQuery(int trCode) {
  if (!c_.m_pSessionNetMng) return;
  const std::string id = platform::Utf16ToCp949(CZvkUserInfo::GetInstance()->GetUserID());
  std::string body(2, '\0');
  char count[2];
  zvknet::WriteLe16(reinterpret_cast<uint8_t*>(count), static_cast<uint16_t>(id.size()));
  body.append(count, 2);
  body += id;
  c_.m_pSessionNetMng->SendData(trCode, c_.m_nWindowID, body.data(), static_cast<int>(body.size()));
}

void CMarketQueries::Query_Special_DSO() { SendFixedQuery(760011); }
void CMarketQueries::Query_760024() { SendFixedQuery(760024); }
void CMarketQueries::Query_865021() { SendFixedQuery(865021); }
void CMarketQueries::Query_204036() { SendFixedQuery(204036); }

// The third field holds one character per market, in the server's order; kFlagOfCharacter gives
// the flag each belongs to. For "10010000" characters 0 and 3 are set, which raises flags 0 and 1,
// the ones read for markets 70 and 71. Flags are only raised here, so a '0' leaves an earlier 1
// standing.
void CMarketQueries::Parse_Special_DSO(CZvkNetBufferEx* buffer) {
  LengthPrefixedReader reader(buffer);
  reader.Next();
  reader.Next();
  const std::u16string markets = reader.Next();
  if (markets.size() >= 8) {
    static constexpr int kFlagOfCharacter[8] = {0, 4, 5, 1, 2, 3, 6, 7};
    for (int i = 0; i < 8; ++i)
      if (markets[static_cast<size_t>(i)] == u'1') m_nMarketFlag[kFlagOfCharacter[i]] = 1;
  }
  // The one configured user id gets every market, whatever the reply's characters said, so this
  // comes after them.
  if (zvk::TrimWide(zvk::FieldText(c_.m_pLoginUserInfo->szServerUserID)) ==
      ApiConfig().allMarketsUserId)
    m_nMarketFlag.fill(1);
  // Set even when the markets text was too short to use: it records that the reply came, not what
  // it granted.
  m_bQueryDone[0] = 1;
}

// Writes both 0 and 1, so for flags 3 to 5, which Parse_Special_DSO can also raise, this reply
// replaces what was there. A text shorter than three characters leaves its array as it was.
void CMarketQueries::Parse_760024(CZvkNetBufferEx* buffer) {
  LengthPrefixedReader reader(buffer);
  reader.Next();
  const std::u16string agree = reader.Next();
  const std::u16string flags = reader.Next();
  if (agree.size() >= 3)
    for (size_t i = 0; i < 3; ++i) m_nMarketAgree[i] = agree[i] == u'1' ? 1 : 0;
  if (flags.size() >= 3)
    for (size_t i = 0; i < 3; ++i) m_nMarketFlag[3 + i] = flags[i] == u'1' ? 1 : 0;
  m_bQueryDone[3] = 1;
}

void CMarketQueries::Parse_865021(CZvkNetBufferEx* buffer) {
  LengthPrefixedReader reader(buffer);
  CZvkNetMngCtrlEx* log = c_.m_pSessionNetMng.get();
  // The lines are always written; the host's own switch comes back afterwards.
  const bool wasOn = log != nullptr && log->IsNetLogEnabled();
  if (log != nullptr) log->EnableNetLog(true);
  for (int i = 0; i < 8; ++i) {
    const std::u16string text = reader.Next();
    if (log != nullptr)
      log->WriteNetLog(std::string_view(fmt::format("[Parse_865021] ReceiveNotify, [{}] = [{}]\n ",
                                                    i, platform::Utf16ToUtf8(text))));
    // The field's position is the index that kExchanges in IsForeignFuturePricing uses, so field 2
    // decides NYMEX. Anything but an exact "Y" counts as no pricing.
    m_nFuturePricing[static_cast<size_t>(i)] = text == u"Y" ? 1 : -1;
  }
  if (log != nullptr) log->EnableNetLog(wasOn);
  m_bQueryDone[2] = 1;
}

void CMarketQueries::Parse_204036(CZvkNetBufferEx* buffer) {
  LengthPrefixedReader reader(buffer);
  // Any answer but "Y" turns order signing on, in the shared state and on the open connection. A
  // "Y" changes nothing, so a setting the host made earlier stays.
  if (reader.Next() != u"Y") {
    c_.m_bOrderCert = 1;
    if (c_.m_pSessionNetMng) c_.m_pSessionNetMng->SetSigningEnabled(1);
  }
  // Query 760011 is chained here, so it goes out only after the signing switch has been settled.
  Query_Special_DSO();
}

// Markets 13 and 14 need their agreement first (-2 or -3 without it), then go by their flag; 87 to
// 89 rest on the agreement alone. ByFlag turns a flag of 1 into 0 and a flag of 0 into 1, whereas
// QZS_GetForeignStockRealByCode returns the flag itself, so the two results must not be compared.
int CMarketQueries::QZS_GetForeignStockReal(int market) const {
  switch (market) {
    case 13:
      return m_nMarketAgree[1] == 0 ? -2 : ByFlag(m_nMarketFlag[4]);
    case 14:
      return m_nMarketAgree[2] == 0 ? -3 : ByFlag(m_nMarketFlag[5]);
    case 70:
      return ByFlag(m_nMarketFlag[0]);
    case 71:
      return ByFlag(m_nMarketFlag[1]);
    case 78:
      return ByFlag(m_nMarketFlag[2]);
    case 87:
    case 88:
    case 89:
      return m_nMarketAgree[0] != 0 ? 1 : -1;
    case 92:
      return ByFlag(m_nMarketFlag[6]);
    case 93:
      return ByFlag(m_nMarketFlag[7]);
    default:
      return 1;
  }
}

int CMarketQueries::QZS_GetForeignStockRealByCode(std::u16string code) const {
  // The search restarts from the beginning after each removal, so a "T_" formed by a removal goes
  // too: "TT__X" becomes "T_X" and then "X".
  for (size_t at = code.find(u"T_"); at != std::u16string::npos; at = code.find(u"T_"))
    code.erase(at, 2);
  // Market 0 stands for a code that is not found, or a missing table, and falls to the default
  // result 0.
  int market = 0;
  if (CZvkCodeTable* table = CCodeLookup::GetCodeTableByCodeGroup(501))
    if (CZvkCode* found = table->FindByCode(code.c_str())) market = found->m_nMarket;
  switch (market) {
    case 13:
      return m_nMarketAgree[1] == 0 ? -2 : m_nMarketFlag[4];
    case 14:
      return m_nMarketAgree[2] == 0 ? -3 : m_nMarketFlag[5];
    case 70:
      return m_nMarketFlag[0];
    case 71:
      return m_nMarketFlag[1];
    case 78:
      return m_nMarketFlag[2];
    case 87:
    case 88:
    case 89:
      return m_nMarketAgree[0] == 0 ? -1 : m_nMarketFlag[3];
    case 92:
      return m_nMarketFlag[6];
    case 93:
      return m_nMarketFlag[7];
    default:
      return 0;
  }
}

// Returns 1 when a table or the exchange entry is missing, so only a known exchange without
// pricing gives -1.
int CMarketQueries::QZS_GetForeignFutureRealByCode(std::u16string code) const {
  code = zvk::TrimWide(code);
  CZvkCodeTable* exchanges = CCodeLookup::GetCodeTableByCodeGroup(403);
  CZvkCodeTable* series =
      CZvkCodeTableMng::GetCodeTableMng()->GetCodeTable(static_cast<EnumCodeTable>(1055));
  if (exchanges == nullptr || series == nullptr) return 1;
  std::u16string product = code;
  // A code found in the series table is replaced by the product in its F6; any other code is taken
  // as the product itself.
  if (CZvkCode* found = series->FindByCode(code.c_str()))
    if (auto* global = dynamic_cast<CZvkGlobalCode*>(found))
      product = std::u16string(zvk::FieldText(global->F6));
  product = std::u16string(zvk::WithoutTrailingSpaces(product));
  CZvkCode* exchange = exchanges->FindByCode(product.c_str());
  if (exchange == nullptr) return 1;
  return IsForeignFuturePricing(zvk::TrimWide(exchange->GetName()));
}

// Stops at the first code without pricing. An empty list gives 1.
int CMarketQueries::QZS_GetForeignFutureRealByCodeList(const std::u16string& codes) const {
  int result = 1;
  for (const std::u16string& code : SplitCodes(codes)) {
    result = QZS_GetForeignFutureRealByCode(code);
    if (result < 0) return -1;
  }
  return result;
}

int CMarketQueries::IsForeignFuturePricing(const std::u16string& exchange) const {
  static constexpr std::pair<const char16_t*, int> kExchanges[] = {
      {u"CME", 0}, {u"CBOT", 1},  {u"EUREX", 4}, {u"TAIFEX", 7},
      {u"HKE", 5}, {u"NYMEX", 2}, {u"SGX", 6},   {u"COMEX", 3}};
  // Names must match exactly. An exchange not in the list ends in the log line and -1, as one
  // without pricing does.
  for (const auto& [name, index] : kExchanges)
    if (exchange == name && m_nFuturePricing[static_cast<size_t>(index)] == 1) return 1;
  if (CZvkNetMngCtrlEx* log = c_.m_pSessionNetMng.get()) {
    const bool wasOn = log->IsNetLogEnabled();
    log->EnableNetLog(true);
    log->WriteNetLog(
        std::string_view(fmt::format("[NO PRICING] ----------  Check Market. strMarket = [{}]",
                                     platform::Utf16ToUtf8(exchange))));
    log->EnableNetLog(wasOn);
  }
  return -1;
}

void CMarketQueries::SetSimulatedMarkets() {
  m_nFuturePricing.fill(1);
  // Markets 13 and 14 pass their agreement check, while 87 to 89 give -1. The market flags are not
  // touched.
  m_nMarketAgree = {0, 1, 1};
}

bool CMarketQueries::ParseFixedReply(int trCode, CZvkNetBufferEx* buffer) {
  switch (trCode) {
    case 760011:
      Parse_Special_DSO(buffer);
      return true;
    case 204036:
      Parse_204036(buffer);
      return true;
    case 865021:
      Parse_865021(buffer);
      return true;
    case 760024:
      Parse_760024(buffer);
      return true;
    default:
      return false;
  }
}

}  // namespace zvkapi
