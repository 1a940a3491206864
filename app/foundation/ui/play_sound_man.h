#pragma once
// The program's sound player: wave files (alarm sounds) and MP3 files through Qt Multimedia.
// A missing file, a missing audio device or a player that cannot be made is no error: the call
// answers false and nothing plays. UI thread only; PlaySoundMan() is freed at shut-down.

#include <memory>
#include <string>

class TPlaySoundMan {
 public:
  TPlaySoundMan();
  ~TPlaySoundMan();
  TPlaySoundMan(const TPlaySoundMan&) = delete;
  TPlaySoundMan& operator=(const TPlaySoundMan&) = delete;

  // Plays a wave file when it exists. While a wave plays, another one starts only with
  // clearPrevSound, which stops the playing one first. Without isAsync the call returns when the
  // sound has ended. True when the sound started.
  bool PlayWave(const std::string& fileName, bool isAsync, bool clearPrevSound);
  // Plays a file through the media player, stopping what it played before.
  bool PlayWaveMCI(const std::string& fileName);
  // Plays an MP3 file when the MP3 player could be made, stopping what it played before.
  bool PlayMP3(const std::string& fileName);

 private:
  struct Players;
  std::unique_ptr<Players> players_;
};

TPlaySoundMan& PlaySoundMan();
