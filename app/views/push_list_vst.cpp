/*
 * Turns the push-list answer held by the client core into rows and reports clicks on them. The bus
 * event is only a signal: its handler reads the JSON from the core, rebuilds the rows and focuses
 * the first. Clicks, double clicks and focus changes all pass through Raise, which hands out a
 * copy of the record. Header painting is partly taken over for a flat background with thin
 * separators.
 */
#include "app/views/push_list_vst.h"

#include <nlohmann/json.hpp>

#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/foundation/event_bus_ex.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"

namespace {

constexpr std::string_view kAllGroups = "전체";
constexpr int kHeaderSeparatorInset = 4;

// A member that is not text reads as empty text.
std::string TextMember(const TJsonObject& notice, const char* name) {
  // The type is checked before get, which would throw on a number or null and cut the refill
  // short.
  const auto it = notice.find(name);
  return it != notice.end() && it->is_string() ? it->get<std::string>() : std::string();
}

TPushListRec PushListRecOf(const TJsonObject& notice) {
  TPushListRec rec;
  // A missing or unreadable time gives 0 and the notice still gets its row.
  if (!platform::TryStrToDateTime(TextMember(notice, "pt"), rec.DT)) rec.DT = 0;
  rec.GroupId = TextMember(notice, "gi");
  rec.GroupName = TextMember(notice, "gn");
  rec.Title = TextMember(notice, "pti");
  rec.BodyText = TextMember(notice, "ptx");
  return rec;
}

}  // namespace

TPushListVST::TPushListVST(TVirtualStringTree* vst) : TVSTBase(vst) {
  FBusSubscriptions.Register(this, &TPushListVST::OnRecvPushListResp);
}

TPushListVST::~TPushListVST() {
  FIsDestroying = true;
  // The bus is left before the rows and callbacks go, so no answer can refill a list that is being
  // torn down.
  FBusSubscriptions.Clear();
  // Emptied before Clear, so a focus change during clearing finds no handler to call in Raise.
  FOnItemClick = nullptr;
  FOnItemDblClick = nullptr;
  platform::RunGuarded("TPushListVST.Destroy", [this] { Clear(); });
}

TPushListRec* TPushListVST::Row(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<TPushListRec>(node);
}

void TPushListVST::OnRecvPushListResp(const TEventBusEx<Protocols::TRecvPushListResp>&) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  try {
    // The old rows go before the answer is checked, so a missing or malformed answer leaves the
    // list empty.
    FVST->Clear();
    if (const TJsonObject* answer = JOClientCore().RecvPushListJO();
        answer != nullptr && answer->is_object()) {
      const auto notices = answer->find("+");
      if (notices != answer->end() && notices->is_array()) {
        for (const TJsonObject& notice : *notices) {
          // An entry that is not an object is skipped without a row; the entries after it are
          // still read.
          if (!notice.is_object()) continue;
          if (TPushListRec* rec = Row(FVST->AddChild(nullptr))) *rec = PushListRecOf(notice);
        }
      }
    }
    // Done after the rows are filled: a focus change reported here runs VSTFocusChanged, which
    // raises FOnItemClick with the first notice although nobody clicked.
    if (const PVirtualNode first = FVST->GetFirst()) {
      FVST->SetSelected(first, true);
      FVST->SetFocusedNode(first);
    }
  } catch (const std::exception& e) {
    // The exception is logged and not passed on, so EndUpdate below still pairs with BeginUpdate
    // and the rows added so far stay.
    LogException("TPushListVST.OnRecvPushListResp", e.what());
  }
  EndUpdate();
}

void TPushListVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  nodeDataSize = sizeof(TPushListRec);
}

void TPushListVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  const TPushListRec* rec = Row(e.Node);
  if (rec == nullptr) return;
  switch (e.Column) {
    case kGroupColumn:
      // A group name that merely contains kAllGroups is cut down to that word; other names are
      // shown in full.
      e.CellText = rec->GroupName.find(kAllGroups) != std::string::npos ? std::string(kAllGroups)
                                                                         : rec->GroupName;
      break;
    case kTitleColumn:
      e.CellText = rec->Title;
      break;
    case kTimeColumn:
      // A notice from today at 09:05 reads "09:05"; one from another day shows only its date, as
      // does a time of 0.
      e.CellText = platform::FormatDateTime(
          platform::IsSameDay(rec->DT, platform::Now()) ? "hh:nn" : "yyyy-mm-dd", rec->DT);
      break;
    default:
      e.CellText.clear();
      break;
  }
}

void TPushListVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode,
                                TColumnIndex column, TVSTTextType) {
  if (targetCanvas == nullptr) return;
  if (column == kGroupColumn) {
    targetCanvas->Font.Color = kGroupFontColor;
    targetCanvas->Font.Style.Include(platform::qt::TFontStyle::fsBold);
    return;
  }
  // Bold is taken off explicitly, since the canvas may still carry the style set for a group cell.
  targetCanvas->Font.Style.Exclude(platform::qt::TFontStyle::fsBold);
}

void TPushListVST::VSTHeaderDrawQueryElements(TVTHeader*, THeaderPaintInfo&,
                                              THeaderPaintElements& elements) {
  // Only the background is claimed for VSTAdvancedHeaderDraw; the tree keeps drawing the other
  // elements, such as the caption.
  elements = {platform::qt::THeaderPaintElement::hpeBackground};
}

void TPushListVST::VSTAdvancedHeaderDraw(TVTHeader*, THeaderPaintInfo& paintInfo,
                                         THeaderPaintElements elements) {
  if (!elements.Contains(platform::qt::THeaderPaintElement::hpeBackground)) return;
  TCanvas* canvas = paintInfo.TargetCanvas;
  if (canvas == nullptr) return;
  const TRect& r = paintInfo.PaintRectangle;
  canvas->Brush.Color = kHeaderColor;
  canvas->Brush.Style = platform::qt::TBrushStyle::bsSolid;
  canvas->FillRect(r);
  // Without a column the index is -1: that stretch of header gets the background but no separator.
  const int index = paintInfo.Column != nullptr ? paintInfo.Column->Index() : -1;
  if (index != kGroupColumn && index != kTitleColumn) return;
  canvas->Brush.Color = kHeaderSeparatorColor;
  // A line one pixel wide at the right edge, inset at both ends: for a rectangle 100 wide and 30
  // high it covers x 99 to 100 and y 4 to 26.
  canvas->FillRect(
      TRect{r.Right - 1, r.Top + kHeaderSeparatorInset, r.Right, r.Bottom - kHeaderSeparatorInset});
}

void TPushListVST::Raise(const TPushListVSTClick& event, PVirtualNode node) const {
  const TPushListRec* rec = Row(node);
  if (!event || rec == nullptr) return;
  // The handler gets a copy because it may cause a refill, which frees the node that rec points
  // into.
  event(TPushListRec(*rec));
}

void TPushListVST::VSTClick(TBaseVirtualTree* sender) {
  TVSTBase::VSTClick(sender);
  // A click that also moves the focus can raise FOnItemClick twice, here and in VSTFocusChanged,
  // so handlers should accept the same notice again.
  Raise(FOnItemClick, FocusedNode());
}

void TPushListVST::VSTDblClick(TBaseVirtualTree*) { Raise(FOnItemDblClick, FocusedNode()); }

void TPushListVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode node, TColumnIndex) {
  // Uses the node passed in; when the focus goes to no node, Row gives null and nothing is raised.
  Raise(FOnItemClick, node);
}
