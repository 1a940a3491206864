#pragma once
// CMarketQueries: the fixed queries that a session runs after its registration (the markets of
// the user, the market agreements, the pricing of foreign futures, the order-signing switch),
// their replies, and the answers to the host's questions that rest on them. It sends on the
// session connection of the manager's shared state and runs on the manager's thread.

#include <array>
#include <cstdint>
#include <string>

#include "session/api/api_context.h"

class CZvkNetBufferEx;

namespace zvkapi {

class CMarketQueries {
 public:
  explicit CMarketQueries(CApiContext& context) : c_(context) {}
  CMarketQueries(const CMarketQueries&) = delete;
  CMarketQueries& operator=(const CMarketQueries&) = delete;

  void Query_Special_DSO();
  void Query_760024();
  void Query_865021();
  void Query_204036();
  // Forgets the answers of an earlier registration.
  void ClearQueryDone() { m_bQueryDone = {}; }
  // A session without the queries (the simulated server's): every pricing and the foreign
  // markets' agreements as that server grants them.
  void SetSimulatedMarkets();
  // The fixed queries' replies; false for another TR code.
  bool ParseFixedReply(int trCode, CZvkNetBufferEx* buffer);
  void Parse_Special_DSO(CZvkNetBufferEx* buffer);
  void Parse_760024(CZvkNetBufferEx* buffer);
  void Parse_865021(CZvkNetBufferEx* buffer);
  void Parse_204036(CZvkNetBufferEx* buffer);

  int QZS_GetForeignStockReal(int market) const;
  int QZS_GetForeignStockRealByCode(std::u16string code) const;
  int QZS_GetForeignFutureRealByCode(std::u16string code) const;
  int QZS_GetForeignFutureRealByCodeList(const std::u16string& codes) const;
  int IsForeignFuturePricing(const std::u16string& exchange) const;

  const std::array<int32_t, 8>& MarketFlag() const { return m_nMarketFlag; }
  const std::array<int32_t, 3>& MarketAgree() const { return m_nMarketAgree; }
  const std::array<int32_t, 8>& FuturePricing() const { return m_nFuturePricing; }
  const std::array<int32_t, 4>& QueryDone() const { return m_bQueryDone; }

 private:
  void SendFixedQuery(int trCode);

  CApiContext& c_;
  std::array<int32_t, 8> m_nMarketFlag{};
  std::array<int32_t, 3> m_nMarketAgree{};
  std::array<int32_t, 8> m_nFuturePricing{1, 1, 1, 1, 1, 1, 1, 1};
  std::array<int32_t, 4> m_bQueryDone{};
};

}  // namespace zvkapi
