#pragma once
// Temporary folders for tests: a fresh folder under the system's temporary folder, removed with
// everything in it when the object goes. TempProgramFolder also makes it the program folder
// (platform::SetProgramFolder) while it lives and restores the previous setting afterwards.

#include <filesystem>

namespace tavu_testing {

class TempFolder {
 public:
  TempFolder();
  virtual ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty if the folder could not be created.
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TempProgramFolder : public TempFolder {
 public:
  TempProgramFolder();
  ~TempProgramFolder() override;

 private:
  std::filesystem::path previous_;
};

}  // namespace tavu_testing
