#pragma once
// TMsgFormCore (MsgFormCore()): one messenger window per company or expert, found by the channel
// key "cpId|expId|". The windows are not owned: each frees itself when closed and takes its entry
// out when destroyed. User-interface thread only.

#include <map>
#include <string>

#include "app/client/messenger/messenger_types.h"
#include "app/foundation/data/shared_data_items.h"

class TMsgForm;

class TMsgFormCore {
 public:
  // The window of the key, made (without owner) when there is none, then its ShowForm.
  TMsgForm* ShowForm(bool isAdminMode, TMessengerMsgType msgType, const Shared::Data::Items::TCPExpertData& data);
  // The expert of the expert list in user mode, company id empty; null when not listed.
  TMsgForm* ShowExpForm(const std::string& expId);
  bool IsFormShowing(bool isAdminMode, TMessengerMsgType msgType, const Shared::Data::Items::TCPExpertData& data) const;
  // Showing and the active window.
  bool IsFormActivated(bool isAdminMode, TMessengerMsgType msgType,
                       const Shared::Data::Items::TCPExpertData& data) const;
  // Removes the key's entry; with a window, only when it is that window's.
  void RemoveForm(const Shared::Data::Items::TCPExpertData& data, const TMsgForm* form = nullptr);
  TMsgForm* FindForm(const Shared::Data::Items::TCPExpertData& data) const;
  size_t FormCount() const { return FDic.size(); }

 private:
  std::map<std::string, TMsgForm*> FDic;
};

TMsgFormCore& MsgFormCore();
