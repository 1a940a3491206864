#pragma once
// The index minute chart window (TIndexMChartForm, IndexMChartForm()): today's one-minute KOSPI
// and KOSDAQ lines on the index minute page and, per market, the intraday net buying of
// foreigners, institutions and individuals on an investor-flow page, with the market summary
// above. It asks the data server for the lists not loaded yet, sends each page its series when
// the page or a list loads and as items change. Freed when closed. UI thread only.

#include <QWidget>
#include <memory>
#include <string>

#include "app/forms/market_charts/market_charts_util.h"

namespace Client::VST {
class TIndexSummaryVST;
}
namespace platform::qt {
class TEdgeBrowser;
class TVirtualStringTree;
}  // namespace platform::qt

class TIndexMChartForm final : public QWidget {
 public:
  static constexpr char kFormName[] = "IndexMChartForm";
  static constexpr int kSideListMaxCount = 400;

  TIndexMChartForm();
  ~TIndexMChartForm() override;

  void ShowForm();

  platform::qt::TEdgeBrowser* IndexMChartBrowser() const { return FIndexMChartBrowser; }
  platform::qt::TEdgeBrowser* KospiSPBrowser() const { return FKospiSPBrowser; }
  platform::qt::TEdgeBrowser* KosdaqSPBrowser() const { return FKosdaqSPBrowser; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class TPage { pgIndex, pgKospiSP, pgKosdaqSP };

  void BuildUI();
  platform::qt::TEdgeBrowser* MakeBrowser(const char* name, TPage page);
  void LoadPages();
  // The lists not loaded yet; withSideLists adds the daily flows and the summary.
  void RequestUnloadedLists(bool withSideLists);
  void SendIndexSeries(bool clearFirst);
  void SendSPSeries(bool kosdaq, bool clearFirst);
  void RunScript(platform::qt::TEdgeBrowser* browser, const std::string& script);
  void DoItemChange(int dataId);
  void DoItemsLoaded(int dataId);
  void DoClearData();

  platform::qt::TEdgeBrowser* FIndexMChartBrowser = nullptr;
  platform::qt::TEdgeBrowser* FKospiSPBrowser = nullptr;
  platform::qt::TEdgeBrowser* FKosdaqSPBrowser = nullptr;
  platform::qt::TVirtualStringTree* FVST = nullptr;
  std::unique_ptr<Client::VST::TIndexSummaryVST> FIndexSummaryVST;
  market_charts::TSubscriptions FSubscriptions;
};

TIndexMChartForm& IndexMChartForm();
// The window when it exists and is showing.
TIndexMChartForm* ShowingIndexMChartForm();
