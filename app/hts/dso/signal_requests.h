#pragma once
// The engine's investor-flow, signal and screening requests. A dictionary handed to a request
// stays the caller's; the results are valid inside the callback and until the queue frees the
// request. User-interface thread only.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/hts/requests.h"

namespace Hts::Quorel::Requests::DSO {

using ::Data::Types::TJisuSPData;
using ::Data::Types::TSPData;
using ::Data::Types::TSPDetail;

// Trading signals, under each stock code an array of signal objects.
class TRequest308005 : public TRequest {
 public:
  TRequest308005(int32_t ASignalType, std::string AStockCode,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest308005"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  int32_t SignalType() const { return FSignalType; }

 private:
  int32_t FSignalType;
};

// Daily net buying by investor type of one stock, newest date first.
class TRequest323036 : public TRequest {
 public:
  TRequest323036(uint8_t AReadCount, uint8_t AJang_gubun, std::string AJongcode,
                 uint8_t AVolmoney_gubun, uint8_t ADay_gubun, uint8_t AMeme_gubun,
                 std::string AStartDate, std::string AEndDate,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest323036"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::vector<TSPDetail>& ResultArrays() const { return FResultArrays; }

 private:
  uint8_t FReadCount, FJang_gubun, FVolmoney_gubun, FDay_gubun, FMeme_gubun;
  std::string FStartDate, FEndDate;
  std::vector<TSPDetail> FResultArrays;
};

// Estimated intraday net buying by investor type of one stock, into the array "OutBlock1".
class TRequest323037 : public TRequest {
 public:
  // The dictionary is not read.
  TRequest323037(const TSPDataDic* ATotalDic, std::string AStockCode,
                 TRequestResponseEvent AResponseEvent);
  TRequest323037(uint8_t AJang_gubun, std::string AJongcode, uint8_t AVol_gubun,
                 uint8_t ASum_gubun, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest323037"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  uint8_t FJang_gubun, FVol_gubun, FSum_gubun;
  std::string FJongCode;
};

// Daily net buying of foreigners, members, institutions and individuals for one stock.
class TRequest323038 : public TRequest {
 public:
  TRequest323038(uint8_t AReadCount, std::string AStockCode, platform::TDateTime AEndDate,
                 TRequestResponseEvent AResponseEvent);
  TRequest323038(uint8_t AReadCount, uint8_t AJang_gubun, std::string AJongcode,
                 uint8_t ASun_gubun, uint8_t ADay_gubun, std::string AEndDate,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest323038"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  // Newest first.
  const std::vector<TSPData>& ResultArray() const { return FResultArray; }
  // The last row taken, not necessarily the newest date.
  const TSPData& SPData() const { return FSPData; }

 private:
  uint8_t FReadCount, FJang_gubun, FSun_gubun, FDay_gubun;
  std::string FJongCode, FStartDate, FEndDate;
  platform::TDateTime FEndDateTime = 0;
  std::map<platform::TDateTime, TSPData> FResultDic;
  std::vector<TSPData> FResultArray;
  TSPData FSPData;
};

// The ranking of net buying by investor type over the whole market, page by page: a page that
// announces another ends with IsReqDone false and NextReqId = its own id, and the caller sends
// the next page with that id and NextKey. The rows of every page gather in the caller's
// dictionary (when given), a stock that comes again keeping the later values.
class TRequest323040Genral : public TRequest {
 public:
  TRequest323040Genral(TSPDataDic* ADic, platform::TDateTime ADate, uint8_t AJang_gubun,
                       uint8_t ASun_gubun, uint8_t AMeme_gubun, uint8_t ASumoney_gubun,
                       uint8_t ADay_gubun, int32_t AJongcheck, std::string AJongcode,
                       int32_t ACurjuka, int32_t ACurjuka_cb, int32_t AVolume, int32_t AVolume_cb,
                       int32_t ARate, int32_t ARate_cb, int32_t AChoice, int32_t AExcept1,
                       int32_t AExcept2, int32_t AExcept3, int32_t AExcept4, int32_t AExcept5,
                       int32_t AExcept6, int32_t AMoney, int32_t AMoney_cb, int32_t AMoney_rg,
                       int ANextReqId, int32_t ANextKey, TRequestResponseEvent AResponseEvent);
  // The inputs from a request document of the same keys (a first page, no dictionary).
  TRequest323040Genral(const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest323040Genral"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const TSPDataDic& RequestDic() const { return FRequestDic; }
  TSPDataDic* Dic() const { return FDic; }
  int32_t NextKey() const { return FNextKey; }
  platform::TDateTime Date() const { return FDate; }
  // "curjuka" to "money_rg".
  static const std::array<const char*, 16>& FilterFields();

 private:
  TSPDataDic* FDic;
  TSPDataDic FRequestDic;
  int32_t FNextKey;
  platform::TDateTime FDate;
  std::string FStartDate, FEndDate;
  uint8_t FOncreate = 0;
  uint8_t FJang_gubun, FSun_gubun, FMeme_gubun, FSumoney_gubun, FDay_gubun;
  int32_t FJongcheck;
  std::string FJongcode;
  // "curjuka" to "money_rg" in the order they are written.
  std::array<int32_t, 16> FFilters;
};

// Daily net buying by investor type of a market or sector index, newest first, at most 60 days.
class TRequest324008 : public TRequest {
 public:
  static constexpr int kMaxRows = 60;

  TRequest324008(uint8_t AJang, std::string AUpCode, std::string ABasedate,
                 uint8_t AVolmoneygubun, int32_t AReadCount, TRequestResponseEvent AResponseEvent);
  TRequest324008(uint8_t AJang, std::string AUpCode, std::string AFutcode, std::string ABasedate,
                 uint8_t AVolmoneygubun, int32_t AReadCount, int32_t AMgubun, int32_t ADaygubun,
                 std::string AStartDate, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest324008"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::vector<TJisuSPData>& ResultArray() const { return FResultArray; }

 private:
  uint8_t FJang, FVolmoneygubun;
  std::string FUpCode, FFutcode, FBasedate, FStartDate;
  int32_t FReadCount, FMgubun, FDaygubun;
  std::vector<TJisuSPData> FResultArray;
};

// The inputs of a condition-screening list: "condnum", "conds", then the list's integers in the
// order they are written, mirrored into the request document.
struct TScreeningInputs {
  int32_t Condnum = 0;
  std::string Conds;
  std::vector<std::pair<const char*, int32_t>> Values;

  // Every input under its field name; a missing one is 0 or empty.
  static TScreeningInputs FromJO(const TJsonObject& AReqJO,
                                 const std::vector<const char*>& AFields);
  // AValues in the order of AFields; missing ones are 0.
  static TScreeningInputs Of(int32_t ACondnum, std::string AConds,
                             const std::vector<const char*>& AFields,
                             const std::vector<int32_t>& AValues);
  void Mirror(TRequest& ARequest) const;
  void Write(const std::string& ADSOId) const;
};

// A condition-screening list into the arrays "OutBlock1" and "OutBlock2" of the response
// document. The logic index and the signal volume are kept for the caller and not sent; "next" is
// stored only.
class TRequestScreening : public TRequest {
 public:
  std::string ClassName() const override { return "TRequest" + FDSOId; }
  void PrepareRequest() override;
  int32_t TradeLogicIndex() const { return FTradeLogicIndex; }
  int32_t SignalVolume() const { return FSignalVolume; }
  const TScreeningInputs& Inputs() const { return FInputs; }

 protected:
  // From a request document, which becomes the request's own.
  TRequestScreening(std::string ADSOId, const std::vector<const char*>& AFields,
                    int32_t ATradeLogicIndex, int32_t ASignalVolume, const TJsonObject& AReqJO,
                    TRequestResponseEvent AResponseEvent);
  // One by one, mirrored into the request document.
  TRequestScreening(std::string ADSOId, TScreeningInputs AInputs,
                    TRequestResponseEvent AResponseEvent);

 private:
  int32_t FTradeLogicIndex = 0;
  int32_t FSignalVolume = 0;
  TScreeningInputs FInputs;
};

// Screening by profits and volumes.
class TRequest336200 : public TRequestScreening {
 public:
  // "gubunprofit" to "trend2".
  static const std::vector<const char*>& Fields();
  TRequest336200(int32_t ATradeLogicIndex, int32_t ASignalVolume, const TJsonObject& AReqJO,
                 TRequestResponseEvent AResponseEvent);
  TRequest336200(int32_t ACondnum, std::string AConds, const std::vector<int32_t>& AValues,
                 TRequestResponseEvent AResponseEvent);
  void ProcessResponse() override;
};

// Screening by financial ratios.
class TRequest336203 : public TRequestScreening {
 public:
  // "gubunym" to "trend2".
  static const std::vector<const char*>& Fields();
  TRequest336203(int32_t ATradeLogicIndex, int32_t ASignalVolume, const TJsonObject& AReqJO,
                 TRequestResponseEvent AResponseEvent);
  TRequest336203(int32_t ACondnum, std::string AConds, const std::vector<int32_t>& AValues,
                 TRequestResponseEvent AResponseEvent);
  void ProcessResponse() override;
};

}  // namespace Hts::Quorel::Requests::DSO
