#pragma once
// TCorpPerfSPVST: a company's operating results by quarter and by year (CorpPerfQuarterItems,
// CorpPerfYearItems), one row per period keyed "<period type>|<DateText>": quarter rows first,
// newest period first within each type. Reloads when the client core has stored the stock's
// results (year or quarter message of its code). GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/server_lists.h"
#include "app/views/stock_keyed_vst.h"

namespace Client::VST {

struct TCorpPerfSPNodeData : TDataNode<Data::Types::TFinanceDataDetail> {
  Data::Types::TFinanceDataPeriodType DataType = Data::Types::TFinanceDataPeriodType::fdQurter;
};

class TCorpPerfSPVST final : public TStockKeyedVST<TCorpPerfSPNodeData, std::string> {
 public:
  using TFinanceDataPeriodType = Data::Types::TFinanceDataPeriodType;
  using TFinanceDataDetail = Data::Types::TFinanceDataDetail;
  using TCorpPerfSPVSTClick = std::function<void(const TFinanceDataDetail& data, bool isManual)>;
  using TCorpPerfSPVSTDblClick = std::function<void(const TFinanceDataDetail& data)>;

  static constexpr int kQuarterRowCount = 5;
  static constexpr int kYearRowCount = 4;
  static constexpr TColor kQuarterColor = 0x00F7EBDE;
  static constexpr TColor kYearColor = 0x00F2F2F2;

  explicit TCorpPerfSPVST(TVirtualStringTree* vst);
  ~TCorpPerfSPVST() override;

  // "<ordinal of the period type>|<DateText>".
  static std::string KeyText(TFinanceDataPeriodType dataType, const std::string& dateText);

  void AddOrUpdate(TFinanceDataPeriodType dataType, const TFinanceDataDetail& data, bool isBatch);
  // The newest 5 quarters or 4 years of the item's valid periods.
  void AddOrUpdate(const Data::Items::TCorpPerfData& data, bool isBatch);
  void Remove(TFinanceDataPeriodType dataType, const std::string& dateText);

  const TCorpPerfSPVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TCorpPerfSPVSTClick value) { FOnClick = std::move(value); }
  const TCorpPerfSPVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TCorpPerfSPVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void LoadRows() override;
  std::string KeyOf(const TNodeData& row) const override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;

 private:
  TCorpPerfSPVSTClick FOnClick;  // the windows may assign them; the list never raises them
  TCorpPerfSPVSTDblClick FOnDblClick;
};

}  // namespace Client::VST
