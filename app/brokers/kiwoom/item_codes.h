#pragma once
// The control's code list (TCodeItems, unit OpenApi.Libs.KH.ItemCodes): every stock of the KOSPI
// and KOSDAQ code lists with the last quote the quote query returned for it. Refilled on every
// successful connection. User-interface thread only; nothing is locked.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/json_types.h"

namespace OpenApi::Libs::KH::ItemCodes {

enum class TMarketType { mtNone = 0, mtKospi = 1, mtKosdaq = 2, mtETF = 3, mtELW = 4 };

const char* MarketTypeName(TMarketType type);

struct TCodeItem {
  std::string FItemName;
  std::string FItemCode;
  TMarketType FMarketType = TMarketType::mtNone;
  // The last quote: prices and volume as absolute values, the change signed.
  int FLL = 0;
  int FPR = 0;
  int FSP = 0;
  int FHP = 0;
  int FUL = 0;
  int FOP = 0;
  int FLP = 0;
  double FCR = 0;
  int FCH = 0;
  TJsonObject FMasterJO = TJsonObject::object();
  int FTV = 0;

  std::string DebugText() const;
};

using TCodeItemPtr = std::shared_ptr<TCodeItem>;

class TCodeItems {
 public:
  static TCodeItems& Instance();

  void Clear() { FDic.clear(); }
  // Nothing for an empty code; a code already stored keeps its item.
  void AddItem(const std::string& itemCode, const std::string& itemName, TMarketType marketType);
  // The stored item; else a new one (not stored) when autoCreate is set; else null.
  TCodeItemPtr Item(const std::string& itemCode, const std::string& itemName = {},
                    bool autoCreate = false, TMarketType marketType = TMarketType::mtNone) const;
  std::string ItemName(const std::string& itemCode) const;
  // Over a copy of the items taken first.
  void Iterate(const std::function<void(const TCodeItemPtr&)>& iter) const;
  int Count() const { return static_cast<int>(FDic.size()); }

 private:
  std::map<std::string, TCodeItemPtr> FDic;
};

}  // namespace OpenApi::Libs::KH::ItemCodes
