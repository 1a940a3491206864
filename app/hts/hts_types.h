#pragma once
// Enumerations of the HTS-mode engine shared by its units: which broker server and trading logic
// the engine runs for, the market phase, the send errors of the session and the trade signals.
// Plain values; no state. They are the engine's own, apart from the broker layer's namesakes.

#include <string>

namespace Hts::Quorel::Common {

enum class TQuorelServerType { qstReal, qstSimul, qstDev, qstStaging };
enum class TLogicType { logicRelease, logicExpt };

std::string ServerTypeText(TQuorelServerType AType);
std::string LogicTypeText(TLogicType AType);

}  // namespace Hts::Quorel::Common

namespace Hts::Quorel::Lib::Types {

enum class TMarketStatus { msNone, msPreOpen, msOpened, msSHogaTime, msPreClose, msClosed };
// setLimit: the library refused the send for its request count.
enum class TSendErrType { setUnknown, setLimit };
enum class TTradeSignalType { tstTodayPicks, tstKelmit, tstLumvik };
enum class TForceTradeType { ftNone, ftProfit, ftLoss };
enum class TOrderType { otBid, otAsk };
// Buy "100001", sell "100002".
enum class TOrderReqType { ortMesu, ortMedo };
enum class TStockMarketType { smKospi, smKosdaq };

// "매수" or "매도".
std::string OrderTypeText(TOrderType AType);
// The order's DSO id.
std::string OrderReqTypeDSOId(TOrderReqType AType);

}  // namespace Hts::Quorel::Lib::Types
