// The settings file (its place in services/places.h), and the INI reader and writer
// behind it (Windows private-profile semantics: names match without regard to case,
// values read back as at most 254 characters, a write keeps every other line).
#pragma once

#include <string>

namespace wk {

std::string IniRead(const std::string& file, const std::string& section, const std::string& key);
// Creates the file, the section or the key as needed; a failed write is silent.
void IniWrite(const std::string& file, const std::string& section, const std::string& key, const std::string& value);

std::string SettingsFile();
std::string ReadSetting(const std::string& section, const std::string& key);
// Creates the settings file's folder when it is missing.
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

}  // namespace wk
