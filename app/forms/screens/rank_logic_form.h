#pragma once
// The TOP 100 screen: the server's rankings on four tabs (top risers, top volumes, top decliners,
// best operating margins) in the shared pick-list frame, with a status-bar note kept just wide
// enough for its text. Single instance (RankLogicForm()); closing frees it. UI thread only.

#include <memory>

#include "app/forms/base_form.h"
#include "app/views/designs/rank_logic_designs.h"

class TPickListFrame;
class TCRRankLogicVST;
class TVolRankLogicVST;

class TRankLogicForm final : public TBaseForm {
 public:
  static constexpr char kWindowClass[] = "TRankLogicForm";
  // The note panel is this much wider than its text.
  static constexpr double kNotePanelTextScale = 1.2;

  TRankLogicForm();
  ~TRankLogicForm() override;
  void ShowForm();
  TPickListFrame& Frame() { return *FFrame; }
  TCRRankLogicVST& CRVST() { return *FCRVST; }
  Client::VST::CustomStock::TCustomStockVST& TopDeclineStockVST() { return *FTopDeclineStockVST; }
  TTopBizProfitsVST& TopBizProfitsVST() { return *FTopBizProfitsVST; }

 private:
  void LayoutStatusBar();
  void SaveDebug();

  TPickListFrame* FFrame;
  std::unique_ptr<TCRRankLogicVST> FCRVST;
  std::unique_ptr<TVolRankLogicVST> FVolVST;
  std::unique_ptr<Client::VST::CustomStock::TCustomStockVST> FTopDeclineStockVST;
  std::unique_ptr<TTopBizProfitsVST> FTopBizProfitsVST;
};

TRankLogicForm& RankLogicForm();
