#pragma once
// The news notices of the broker's market-operation feed, kept per stock code as JSON objects,
// newest first, and handed out as JSON. User-interface thread only; no locks. The store owns its
// items: a reference returned by Add stays valid only until the store changes again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/foundation/json_types.h"

namespace OpenApi::Libs::Quorel::NewsData {

class TNewsData {
 public:
  // News that belongs to no single stock is kept under this code.
  static constexpr const char* kNoStockCode = "000000";
  static constexpr size_t kMaxItemsPerStock = 20;
  static constexpr size_t kMaxItemsNoStock = 1000;

  TNewsData();
  ~TNewsData();
  TNewsData(const TNewsData&) = delete;
  TNewsData& operator=(const TNewsData&) = delete;

  // Builds an item {"z", "d", "t", "#", "s", "p", "k"}, stores it under the stock code (at the
  // front with AAddFirst, else at the end; a full array first loses its last item) and returns
  // it. "z" is the ISO 8601 UTC text of the local date-time read from "YYYYMMDD" and "HHMMSS"
  // (a shorter digit-only time gets leading zeros), or 0 when they cannot be read. The stock name
  // is not stored.
  const TJsonObject& Add(bool AAddFirst, const std::string& ADateText, const std::string& ATimeText,
                         const std::string& AStockCode, const std::string& AStockName,
                         const std::string& ATitle, const std::string& APressName,
                         uint16_t AShKind);
  // {"<code>": [items...]} as compact JSON; an empty array for a code without news.
  std::string GetNewsJson(const std::string& AStockCode) const;
  // Replaces the array under the stock code in AResultJO (when given) with a copy of the stored
  // one.
  void GetNewsJO(const std::string& AStockCode, TJsonObject* AResultJO) const;
  void Clear();
  void Clear(const std::string& AStockCode);

  // The whole store: stock code -> array of items.
  const TJsonObject& JO() const { return *FJO; }

 private:
  std::unique_ptr<TJsonObject> FJO;  // stock code -> array of news items, newest first
};

// The process-wide store, created on first use.
TNewsData& NewsData();

}  // namespace OpenApi::Libs::Quorel::NewsData
