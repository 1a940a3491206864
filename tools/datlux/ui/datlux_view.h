#pragma once
// The documents of the main window: CDatluxDoc stands for one opened TR window and holds nothing
// but its name; CChildFrame is its tab in the main window; CDatluxView shows the TR on three tabs
// at the bottom ("패킷정보", "모의실행", "샘플코드") or, for a document without a TR, the local
// help page (CAPIHelpView).

#include <QMdiSubWindow>
#include <QWidget>
#include <memory>
#include <string>

class QTabWidget;
class QWebEngineView;

namespace datlux {

class CDatluxFrame;
class CTRCodeView;
class CTRInfoView;
class CTRTestView;

class CDatluxDoc {
 public:
  explicit CDatluxDoc(QString pathName = {}) : m_strPathName(std::move(pathName)) {}
  const QString& PathName() const { return m_strPathName; }

 private:
  QString m_strPathName;
};

// The help page in a browser that fills the view; Enter and Escape never close anything.
class CAPIHelpView final : public QWidget {
 public:
  CAPIHelpView(const QString& appFolder, QWidget* parent);
  QWebEngineView* Browser() const { return m_wndBrowser; }
  static QUrl HelpPage(const QString& appFolder);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWebEngineView* m_wndBrowser = nullptr;
};

class CDatluxView final : public QWidget {
 public:
  CDatluxView(CDatluxFrame* frame, QWidget* parent);

  // Takes the main frame's TR to open and builds the view for it (the help page when empty or
  // "help"); returns the child frame's caption.
  QString OnInitialUpdate();
  void OnActivateView();

  int TRKind() const { return m_nTRKind; }
  const std::u16string& TRCode() const { return m_strTRCode; }
  QTabWidget* Tabs() const { return m_wndTabs; }
  CAPIHelpView* HelpView() const { return m_pHelpView; }
  // The property pane showed an entry of this view's TR: the summary follows it.
  void OnPropertyEntry(int index);
  // Shows the tab's view (0 summary, 1 test client, 2 sample code, which is generated first).
  void OnTabChanged(int tab);

  CTRInfoView* InfoView() const { return m_pTRInfoView; }
  CTRTestView* TestView() const { return m_pTRTestView; }
  CTRCodeView* CodeView() const { return m_pTRCodeView; }

 private:
  CDatluxFrame* m_pFrame;
  int m_nTRKind = 0;
  std::u16string m_strTRCode;
  QTabWidget* m_wndTabs = nullptr;
  CTRInfoView* m_pTRInfoView = nullptr;
  CTRTestView* m_pTRTestView = nullptr;
  CTRCodeView* m_pTRCodeView = nullptr;
  CAPIHelpView* m_pHelpView = nullptr;
  bool m_bFirstActivation = true;
};

class CChildFrame final : public QMdiSubWindow {
 public:
  CChildFrame(std::unique_ptr<CDatluxDoc> doc, CDatluxFrame* frame);
  CDatluxDoc* Document() const { return m_doc.get(); }
  CDatluxView* View() const { return m_pView; }

 private:
  std::unique_ptr<CDatluxDoc> m_doc;
  CDatluxView* m_pView;
};

}  // namespace datlux
