/*
 * Keeps a map from channel key to live window, so a second request for the same channel reaches
 * the window already made. A new window gets a destroy callback and a map entry before it is
 * shown; the callback takes the entry out again, which keeps later lookups from returning a freed
 * window.
 */
#include "app/client/messenger/ui/msg_form_core.h"

#include "app/client/messenger/ui/msg_form.h"
#include "platform/singletons.h"

namespace Items = Shared::Data::Items;

TMsgForm* TMsgFormCore::ShowForm(bool isAdminMode, TMessengerMsgType msgType,
                                 const Items::TCPExpertData& data) {
  TMsgForm* form = FindForm(data);
  if (form == nullptr) {
    form = new TMsgForm();
    form->SetOnFormDestroy([](TMsgForm* destroyed) {
      // TryInstance can give null, and then there is no map left to clean. The window passes
      // itself along so that an entry now held by another window stays.
      if (TMsgFormCore* core = platform::Singleton<TMsgFormCore>::TryInstance()) {
        core->RemoveForm(destroyed->CPExpertData(), destroyed);
      }
    });
    FDic[data.Key()] = form;
  }
  form->ShowForm(isAdminMode, msgType, data);
  return form;
}

// Only these four fields are filled, so the company id keeps its default and the key differs from
// that of the same expert under a company.
TMsgForm* TMsgFormCore::ShowExpForm(const std::string& expId) {
  const auto expert = Items::ExpertExItems().Item(expId);
  if (!expert) return nullptr;
  Items::TCPExpertData data;
  data.ExpId = expert->Data().ExpId;
  data.ExpName = expert->Data().ExpName;
  data.IconLink = expert->Data().IconLink;
  data.ExpHomeUrl = expert->Data().ExpHomeUrl;
  return ShowForm(false, TMessengerMsgType::mtExpert, data);
}

TMsgForm* TMsgFormCore::FindForm(const Items::TCPExpertData& data) const {
  const auto it = FDic.find(data.Key());
  return it != FDic.end() ? it->second : nullptr;
}

bool TMsgFormCore::IsFormShowing(bool, TMessengerMsgType, const Items::TCPExpertData& data) const {
  const TMsgForm* form = FindForm(data);
  return form != nullptr && form->isVisible();
}

bool TMsgFormCore::IsFormActivated(bool isAdminMode, TMessengerMsgType msgType,
                                   const Items::TCPExpertData& data) const {
  // The dereference relies on IsFormShowing having already found a non-null window for the same
  // key.
  return IsFormShowing(isAdminMode, msgType, data) && FindForm(data)->isActiveWindow();
}

void TMsgFormCore::RemoveForm(const Items::TCPExpertData& data, const TMsgForm* form) {
  const auto it = FDic.find(data.Key());
  if (it == FDic.end() || (form != nullptr && it->second != form)) return;
  FDic.erase(it);
}

TMsgFormCore& MsgFormCore() { return platform::Singleton<TMsgFormCore>::Instance(); }
