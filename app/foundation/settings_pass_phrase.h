#pragma once
// The pass phrase under which the settings file keeps its passwords (TMySettings::SetPassPhrase,
// else the built-in one), for the modules that store a password of their own in the file the
// same way (EncryptString/DecryptString of my_settings.h).

#include <string>

std::string SettingsPassPhrase();
