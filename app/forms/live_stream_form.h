#pragma once
// The live-stream windows, one per expert: on the left the maker's list page of the expert's
// broadcasts, fed with the broadcast collection and kept current as broadcasts are pushed; on the
// right a player page that plays the broadcast the user picked in the list. TLiveStreamFormCore
// (LiveStreamFormCore()) finds the window of an expert. The player goes only to http and https
// addresses. Closing frees a window. UI thread only.

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/foundation/data/shared_data_items.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class QAction;
class QLabel;
class QPushButton;
class QSplitter;
class TMsgCustomItemChange;
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
}

class TLiveStreamForm;

class TLiveStreamFormCore {
 public:
  TLiveStreamFormCore() = default;
  // Frees the windows still open.
  ~TLiveStreamFormCore();
  TLiveStreamFormCore(const TLiveStreamFormCore&) = delete;
  TLiveStreamFormCore& operator=(const TLiveStreamFormCore&) = delete;

  // Makes the expert's window when there is none, then its ShowForm.
  TLiveStreamForm* ShowForm(const std::string& expId);
  TLiveStreamForm* GetForm(const std::string& expId) const;
  bool IsShowing(const std::string& expId) const;
  void RemoveForm(const TLiveStreamForm* form);

 private:
  std::map<std::string, TLiveStreamForm*> FExpIdDic;
};

TLiveStreamFormCore& LiveStreamFormCore();

// The live window's design lengths are at 120 pixels per inch; the program measures at 96, as its
// other windows were laid out. A design length as shown: 1519 x 960 is 1215 x 768.
constexpr int LiveStreamScaled(int designPixels) { return (designPixels * 96 + 60) / 120; }

class TLiveStreamForm final : public QWidget {
 public:
  static constexpr char kFormNamePrefix[] = "LiveStreamForm_";
  static constexpr char kClassName[] = "TLiveStreamForm";
  // Laid out at 120 pixels per inch, shown at the program's 96 (LiveStreamScaled).
  static constexpr int kClientWidth = LiveStreamScaled(1519);
  static constexpr int kClientHeight = LiveStreamScaled(960);
  static constexpr int kHeaderHeight = LiveStreamScaled(40);
  static constexpr int kListWidth = LiveStreamScaled(570);
  static constexpr int kClockIntervalMs = 1000;
  // OpenCloseImageList's pictures of the list button.
  static constexpr int kListOpenImage = 8;
  static constexpr int kListClosedImage = 9;

  explicit TLiveStreamForm(QWidget* parent = nullptr);
  ~TLiveStreamForm() override;

  void ShowForm(const std::string& expId);

  const std::string& ExpId() const { return FExpId; }
  bool ListWebPageLoaded() const { return FListWebPageLoaded; }
  const Shared::Data::Items::TLiveStreamData& LastStreamData() const { return FLastStreamData; }
  bool IsListOpen() const;
  void SetListOpen(bool open);
  platform::qt::TEdgeBrowser* ListBrowser() const { return FListBrowser; }
  platform::qt::TEdgeBrowser* LiveStreamBrowser() const { return FLiveStreamBrowser; }
  QAction* ViewWebAction() const { return FViewWebAction; }

  // The list page's web message: a JSON object whose "data" is the chosen broadcast.
  void DoListWebMessage(const std::string& messageText);
  // What the list page gets for one broadcast, and for a removal.
  static std::string AddStreamItemsScript(const Shared::Data::Items::TLiveStreamData& stream);
  static std::string RemoveStreamItemScript(const Shared::Data::Items::TLiveStreamData& stream);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TLiveStreamFormCore;

  void BuildUI();
  void RequestStreamItems();
  void LoadWhenReady();
  void DoMsgCustomItemChange(const TMsgCustomItemChange& msg);
  void SetStateIndicator(Shared::Data::Items::TLiveStreamState state);
  void RunListScript(const std::string& script);
  void PaintTimePanel();
  void UpdateClock();

  TLiveStreamFormCore* FCore = nullptr;
  std::string FExpId;
  bool FListWebPageLoaded = false;
  Shared::Data::Items::TLiveStreamData FLastStreamData;

  QWidget* FTimePanel = nullptr;
  QLabel* FTimeLabel = nullptr;
  QPushButton* FSplitViewButton = nullptr;
  QLabel* FLiveStreamStateImage = nullptr;
  QLabel* FLiveStreamStateLabel = nullptr;
  QAction* FViewWebAction = nullptr;
  QSplitter* FSplitView = nullptr;
  platform::qt::TEdgeBrowser* FListBrowser = nullptr;
  platform::qt::TEdgeBrowser* FLiveStreamBrowser = nullptr;
  std::unique_ptr<platform::Timer> FCurrTimer;
  platform::TMessageSubscriptions FSubscriptions;
};
