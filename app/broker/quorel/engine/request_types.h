#pragma once
// The states and kinds of a DSO request that both Quorel engines (the back end and the HTS-mode
// engine) queue the same way. Plain values; no state.

namespace OpenApi::Libs::Quorel::Engine {

enum class TReqType { rtOrder, rtSise, rtAccount, rtChart, rtTodayPick, rtIndex, rtEtc };
inline constexpr int kReqTypeCount = 7;
enum class TReqStatus { rsNone, rsWaiting, rsActive, rsDone };
enum class TRequestListType { rltWaiting, rltActive, rltDone };
enum class TListNotification { lnAdded, lnRemoved, lnExtracted };

}  // namespace OpenApi::Libs::Quorel::Engine
