#pragma once
// TExecutivesVST: a company's executives (ExecutivesItems, DataId 142), one row per entry in the
// collection's order; the career column fits its texts after each reload. GUI thread only.

#include <functional>

#include "app/foundation/data/shared_lists.h"
#include "app/views/roster_vst.h"

namespace Client::VST {

class TExecutivesVST final : public TRosterVST<Data::Items::Shared::TExecutivesData> {
 public:
  using TExecutivesVSTClick = std::function<void(const TDetail& detail, bool isManual)>;
  using TExecutivesVSTDblClick = std::function<void(const TDetail& detail)>;

  static constexpr TColumnIndex kAutoFitColumn = 3;

  explicit TExecutivesVST(TVirtualStringTree* vst);
  ~TExecutivesVST() override;

  // Fits the career column only, by its own auto-fit option.
  void ExecAutoFitColumns();

  const TExecutivesVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TExecutivesVSTClick value) { FOnClick = std::move(value); }
  const TExecutivesVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TExecutivesVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void AfterLoadRows() override { ExecAutoFitColumns(); }
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;

 private:
  TExecutivesVSTClick FOnClick;  // the windows may assign them; the list never raises them
  TExecutivesVSTDblClick FOnDblClick;
};

}  // namespace Client::VST
