#pragma once
// The main frame as the document views see it (CMainFrame implements it): the TR to open, the
// program folder and format helper, and the property and output panes the views tell. The views
// need not include the frame that makes them. User-interface thread only.

#include <QString>

#include <string>
#include <vector>

namespace datlux {

class COutputWnd;
class CPropertiesWnd;
class CQZAFormatHelper;
struct TRINFO_PROP;

class CDatluxFrame {
 public:
  virtual const std::u16string& OpenTRCode() const = 0;
  virtual int OpenTRKind() const = 0;
  virtual const std::u16string& ActiveTRCode() const = 0;
  virtual const QString& AppFolder() const = 0;
  virtual CQZAFormatHelper* FormatHelper() = 0;
  // The property pane lists the TR's summary entries (owned by its summary view).
  virtual void ActivateTR(const std::u16string& code, const std::vector<TRINFO_PROP*>* entries,
                          int kind) = 0;
  // The property pane shows the entry of that index.
  virtual void SelectPropertyEntry(int index) = 0;
  virtual CPropertiesWnd* PropertiesWnd() const = 0;
  virtual COutputWnd* OutputPane() const = 0;

 protected:
  ~CDatluxFrame() = default;
};

}  // namespace datlux
