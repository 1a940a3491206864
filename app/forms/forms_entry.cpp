/*
 * Runs the login dialog modally, ends it on request, and prepares what the main window needs
 * before showing it.
 */
#include "app/forms/forms_entry.h"

#include <QDialog>

#include "app/forms/form_accessor.h"
#include "app/forms/login_form_ex.h"
#include "app/forms/main_action_list.h"
#include "app/forms/main_form.h"
#include "app/forms/notification_windows.h"
#include "app/forms/screen_bindings.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/play_sound_man.h"

int RunLoginFormModal() { return LoginFormEx().exec(); }

void EndLoginFormModal(int result) {
  TLoginFormEx* form = ExistingForm<TLoginFormEx>();
  if (form == nullptr) return;
  // Accepted (1) is turned into Rejected (0); another result, such as 2, passes unchanged.
  form->done(result == QDialog::Accepted ? QDialog::Rejected : result);
  form->close();
}

void ShowMainForm() {
  SetSettingsSoundPlayer([](const std::filesystem::path& waveFile) {
    PlaySoundMan().PlayWave(waveFile.string(), true, false);
  });
  // Binding comes before UpdateScreenActions, so the actions are updated against a filled
  // registry.
  BindBuiltScreens();
  InstallNotificationWindowStack();
  MainActionList().UpdateScreenActions();
  MainForm().show();
}
