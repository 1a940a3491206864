// Feeds arbitrary bytes as a member-websocket frame: the frame reader, every record that "t" can
// carry, the point records in "+" of "d", and the redaction of log lines built from frames.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "app/client/member_protocols.h"
#include "app/foundation/json_util.h"

namespace {

using namespace Protocols;

// Wraps one reader call, so a refusal ends that call alone and the caller goes on to its next
// step.
template <class Fn>
void Tolerate(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception&) {
    // A record text that does not fit raises EJsonError by contract; only crashes count.
  }
}

// The comma fold gives each record type its own Tolerate: a text that the first type refuses is
// still tried against the rest, in list order.
template <class... Records>
void ReadRecords(const std::string& text) {
  (Tolerate([&] { RecordToJson(JsonToRecord<Records>(text)); }), ...);
}

// Unlike ReadRecords, nothing is caught here: an exception from FromJA or ToJA leaves the fuzz
// target and ends the run as a crash.
template <class... Points>
void ReadPoints(const TJsonObject& data) {
  const auto plus = data.find("+");
  (
      [&] {
        // Without "+" the record keeps its initial values and is still written. The second record
        // then reads the array the first one wrote, so the reader must accept the writer's own
        // output; the two are not compared.
        Points record;
        if (plus != data.end()) record.FromJA(*plus);
        record.ToJson(true);
        Points again;
        again.FromJA(record.ToJA());
      }(),
      ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Comes before the JSON check, so that text which is not JSON reaches the redaction too.
  RedactedFrameText(text);
  if (!TJsonUtil::IsJson(text)) return 0;
  // With exceptions off, a failed parse yields a discarded value, for which is_object() is false;
  // the next check thus drops failures, arrays and scalars alike.
  const auto frame = TJsonObject::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!frame.is_object()) return 0;

  TMyWebSocketProtocol protocol;
  protocol.FromJO(&frame);
  protocol.DataJsonText();
  TJsonObject written = TJsonObject::object();
  protocol.ToJO(written);

  if (TJsonUtil::IsJson(protocol.CmdParamText)) {
    ReadRecords<TLoginReq, TLoginResp, TLoginInfoSave, TIDCheckResp, TSignupResp, TAlterUserResp,
                TDeleteUserResp, TSelectUserListResp, TSelectUserInfoResp, TDataGetResp,
                TDataSetResp, TDataDeleteResp, TSelectThemeListResp, TAddThemeResp, TAlterThemeResp,
                TDeleteThemeResp, TSelectThemeItemListResp, TAddThemeItemResp, TDeleteThemeItemResp,
                TSelectTraderListResp, TSelectTopStockListResp, TAddTopStockResp,
                TAlterTopStockResp, TDeleteTopStockResp, TSelectGroupListResp, TAddGroupResp,
                TAlterGroupResp, TDeleteGroupResp, TSelectAllUserResp, TSelectGroupUserResp,
                TAddGroupUserResp, TDeleteGroupUserResp, TSendPushResp, TSelectPushListResp,
                TRecvPushListResp, TSearchIDCheckResp, TSearchIDResp, TSearchPWCheckResp,
                TSearchPWResp, TSearchStockResp, TSelectStockDetailsResp>(protocol.CmdParamText);
  }
  ReadPoints<TPointUpdateReqData, TPointUpdateRespData, TPointData, TPointHistoryItemData,
             TPointHistoryItemsData, TPointHistoryReqData, TPointHistoryRespData, TPointUseReqData,
             TPointUseRespData>(*protocol.DataJO);
  // Read from the whole data object, not from the array under "+" as in ReadPoints.
  TPointHistoryRespData history;
  history.FromJO(*protocol.DataJO);
  RedactedJsonText(frame);
  return 0;
}
