#pragma once
// The engine's finance and company-data requests: a company's executives and major
// shareholders, the next year's results estimate, the finance ranking of all stocks (page by
// page) and one stock's ratios, results by period into the finance cache, and the financial
// statements over ten periods.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/shared_lists.h"
#include "app/hts/requests.h"

namespace Hts::Quorel::Requests::DSO {

using ::Data::Items::Shared::TExecutivesData;
using ::Data::Items::Shared::TMajorStockHolderData;
using ::Data::Types::TFinanceData;
using ::Data::Types::TFinanceDataDetail;
using ::Data::Types::TStockFinanceData;
// Stock code -> ratios; the ranking's pages collect into the caller's one.
using TStockFinanceDic = std::map<std::string, TStockFinanceData>;

// A company-roster query: a company code and a read count.
class TCompanyRosterRequest : public TRequest {
 public:
  void PrepareRequest() override;
  const std::string& Stk_cd() const { return FStk_cd; }
  int32_t Readcnt() const { return FReadcnt; }

 protected:
  TCompanyRosterRequest(std::string ADSOId, std::string AStk_cd, int32_t AReadcnt,
                        TRequestResponseEvent AResponseEvent);

  std::string FStk_cd;
  int32_t FReadcnt;
};

// The officers of a company.
class TRequest333003 : public TCompanyRosterRequest {
 public:
  TRequest333003(std::string AStk_cd, int32_t AReadcnt, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest333003"; }
  void ProcessResponse() override;
  const TExecutivesData& ResultData() const { return FResultData; }

 private:
  TExecutivesData FResultData;
};

// The major shareholders of a company.
class TRequest333007 : public TCompanyRosterRequest {
 public:
  TRequest333007(std::string AStk_cd, int32_t AReadcnt, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest333007"; }
  void ProcessResponse() override;
  const TMajorStockHolderData& ResultData() const { return FResultData; }

 private:
  TMajorStockHolderData FResultData;
};

// The inputs of the growth-stock screening, under their TR field names; the annual estimate of
// one stock sets the four grid flags and the code only.
struct TGrowthScreenInputs {
  int32_t finance = 0, yyyymm = 0, yoyqoq = 0, setl = 0, jang = 0, upjong = 0;
  int32_t grid1 = 0, grid2 = 0, grid3 = 0, grid4 = 0;
  int32_t curjuka = 0, curjuka_cb = 0, volume = 0, volume_cb = 0, rate = 0, rate_cb = 0;
  int32_t money = 0, money_cb = 0, money_rg = 0;
  double cherate = 0;
  int32_t cherate_cb = 0, choice = 0;
  int32_t except1 = 0, except2 = 0, except3 = 0, except4 = 0, except5 = 0, except6 = 0, except7 = 0;
  int32_t trend1 = 0, trend2 = 0, power1 = 0, power2 = 0;
  std::string jongcode;
  int32_t upthema = 0;
};

// The growth-stock screening, read for the next year's estimate of its first row: at most one
// detail, of the first of four columns that holds a year.
class TRequest333013 : public TRequest {
 public:
  TRequest333013(TGrowthScreenInputs AInputs, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest333013"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const TGrowthScreenInputs& Inputs() const { return FInputs; }
  const std::vector<TFinanceDataDetail>& ResultArrays() const { return FResultArrays; }

 private:
  TGrowthScreenInputs FInputs;
  std::vector<TFinanceDataDetail> FResultArrays;
};

// Where the next page of the finance ranking starts.
struct TFinanceRankNextData {
  int32_t NextSeq = 0;
  std::string NextShtCode;
  double NextGubunRate = 0;
};

// The finance ranking of all stocks, one page per request; the pages collect into the caller's
// dictionary. A page that announces more ends with IsReqDone false and NextReqId its own id; the
// caller asks for the next page with NextData and that id. The ranking ends (IsEnded) at a
// stock the dictionary already holds.
class TRequest334001 : public TRequest {
 public:
  using TNextData = TFinanceRankNextData;

  TRequest334001(TStockFinanceDic& ATotalDic, uint8_t AJanggubun, uint8_t AGubun, uint8_t AGubun2,
                 int32_t AFormgubun, const TNextData& ANextData, int ANextReqId,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest334001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const TStockFinanceDic& ResultDic() const { return FResultDic; }
  TStockFinanceDic& TotalDic() const { return FTotalDic; }
  bool IsEnded() const { return FIsEnded; }
  bool NextExists() const { return FNextExists; }
  const TNextData& NextData() const { return FNextData; }
  uint8_t Janggubun() const { return FJanggubun; }
  uint8_t Gubun() const { return FGubun; }
  uint8_t Gubun2() const { return FGubun2; }
  int32_t Formgubun() const { return FFormgubun; }

 private:
  TStockFinanceDic& FTotalDic;
  uint8_t FJanggubun, FGubun, FGubun2;
  int32_t FFormgubun;
  TNextData FNextData;
  TStockFinanceDic FResultDic;
  bool FIsEnded = false;
  bool FNextExists = false;
};

// The finance ratios of one stock; valid only when the reply's first row is that stock.
class TRequest334001Stock : public TRequest {
 public:
  TRequest334001Stock(std::string AStockCode, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest334001Stock"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  bool IsDataValid() const { return FIsDataValid; }
  const TStockFinanceData& StockFinanceData() const { return FStockFinanceData; }

 private:
  uint8_t FJangGubun;
  uint8_t FGubun = 0, FGubun2 = 0, FGubun3 = 1;
  int32_t FFormgubun = 0;
  bool FIsDataValid = false;
  TStockFinanceData FStockFinanceData;
};

// One item (0 sales, 1 operating profit, 2 net profit) of a stock by period with estimates, into
// the finance cache; three requests of the three items fill the periods there.
class TRequest337012 : public TRequest {
 public:
  TRequest337012(std::string AJongcode, int32_t AItemgbn, int32_t ASetlgbn, int32_t ACondgbn,
                 int32_t AExptgbn, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest337012"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  // The periods to show from the cache, latest first: ten at most, the nearest estimates before
  // the latest actual periods. Empty when it cannot be made.
  std::vector<TFinanceDataDetail> ResultArrays() const;
  const std::string& JongCode() const { return FJongCode; }
  int32_t Itemgbn() const { return FItemgbn; }

  // An amount text of a reply: "(1,234)" is an estimate of 12.3, "-250" is -2.5, a prefix in
  // "{{" and "}}" is dropped, and a text that is no whole number is 0.
  static double ReadAmount(const std::string& AText, bool& AIsEstimate);

 private:
  std::string FJongCode;
  int32_t FItemgbn, FSetlgbn, FCondgbn, FExptgbn;
};

// The financial statements of a stock over ten periods; valid when sales, operating profit and
// net profit were all found and not all zero.
class TRequest337021 : public TRequest {
 public:
  TRequest337021(std::string AJongcode, int32_t ADatagbn, int32_t ASetlgbn, int32_t ACongbn,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest337021"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const TFinanceData& FinaceData() const { return FFinanceData; }
  bool IsValid() const { return FIsValid; }

 private:
  std::string FJongCode;
  int32_t FDatagbn, FSetlgbn, FCongbn;
  TFinanceData FFinanceData;
  bool FIsValid = false;
};

}  // namespace Hts::Quorel::Requests::DSO
