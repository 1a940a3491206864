#pragma once
// TMsgImageViewerForm: one message picture in the page "/TAVU/msg/viewer.html". A new window
// per picture; it frees itself when closed and keeps its size and position in the messenger
// settings. User-interface thread only.

#include <QWidget>

#include <string>

namespace platform::qt {
class TEdgeBrowser;
}

class TMsgImageViewerForm : public QWidget {
 public:
  static constexpr const char* kPagePath = "/TAVU/msg/viewer.html";
  static constexpr const char* kFormName = "MsgImageViewerForm";

  explicit TMsgImageViewerForm(QWidget* parent = nullptr);
  ~TMsgImageViewerForm() override;

  // Brings a showing window to the front; otherwise shows the picture.
  void ShowForm(const std::string& imageURL, const std::string& formTitle);
  void ClearBrowserCache();

  const std::string& ImageURL() const { return FImageURL; }
  const std::string& TargetURL() const { return FTargetURL; }
  bool WebPageLoaded() const { return FWebPageLoaded; }
  platform::qt::TEdgeBrowser* Browser() const { return FBrowser; }

 private:
  std::string FImageURL;
  std::string FFormTitle;
  std::string FTargetURL;
  bool FWebPageLoaded = false;
  platform::qt::TEdgeBrowser* FBrowser;
};
