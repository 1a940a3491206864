/*
 * Fills the id table with three rows of its own on top of the shared ones, hands out one
 * process-wide instance, and sends a debug line when a lookup misses.
 */
#include "app/broker/quorel/dso_id_man.h"

#include "app/foundation/my_log.h"
#include "platform/singletons.h"

namespace OpenApi::Libs::Quorel::DSOIdMan {

TDSOIdMan::TDSOIdMan()
    : TDSOIdTable({
          {"308100", "도르빈"},
          {"710001", "신시황종합정보"},
          {"912308", "시뮬레이션_매매내역2"},
      }) {}

void TDSOIdMan::LogMissing(std::string_view ADSOId) const {
  MyDebug().DebugOutput("\"%s\" DSO 없음", {ADSOId}, false);
}

TDSOIdMan& DSOIdMan() { return platform::Singleton<TDSOIdMan>::Instance(); }

}  // namespace OpenApi::Libs::Quorel::DSOIdMan
