/*
 * Checks that the player answers false, without failing, when there is nothing to play or nothing
 * to play it on. No case expects a sound to start, so the tests need no audio hardware.
 */
#include "app/foundation/ui/play_sound_man.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <QAudioDevice>
#include <QMediaDevices>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A valid 8 kHz, 8-bit mono wave file of 800 samples of silence.
void WriteWave(const std::filesystem::path& path) {
  // At 8000 samples a second this lasts 0.1 s.
  constexpr uint32_t kSamples = 800;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  // The size counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // chunk's head, then 800 samples, 836 in all.
  u32(36 + kSamples);
  out << "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  out << "data";
  u32(kSamples);
  // Samples of 8 bits are unsigned, so silence is the middle value 0x80 and not 0.
  out << std::string(kSamples, '\x80');
}

class PlaySoundManTest : public ::testing::Test {
 protected:
  tavu_testing::TempFolder folder_;
  TPlaySoundMan sounds_;
};

TEST_F(PlaySoundManTest, MissingFilePlaysNothing) {
  const std::string missing = (folder_.Path() / "kwfs.wav").string();
  EXPECT_FALSE(sounds_.PlayWave(missing, true, false));
  EXPECT_FALSE(sounds_.PlayWave(missing, false, true));
  EXPECT_FALSE(sounds_.PlayWaveMCI(missing));
  EXPECT_FALSE(sounds_.PlayMP3((folder_.Path() / "alarm.mp3").string()));
  EXPECT_FALSE(sounds_.PlayWave("", true, false));
  EXPECT_FALSE(sounds_.PlayWave(folder_.Path().string(), true, false));  // a folder is no file
}

TEST_F(PlaySoundManTest, WithoutAnAudioDeviceAnExistingFileIsNoFailure) {
  // With an output present the calls could really play, so the expected answers hold only without
  // one.
  if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has an audio output";
  const std::filesystem::path wave = folder_.Path() / "tarveln.wav";
  WriteWave(wave);
  EXPECT_FALSE(sounds_.PlayWave(wave.string(), true, true));
  EXPECT_FALSE(sounds_.PlayWave(wave.string(), false, false));  // returns at once, does not wait
  EXPECT_FALSE(sounds_.PlayWaveMCI(wave.string()));
  EXPECT_FALSE(sounds_.PlayMP3(wave.string()));
}

}  // namespace
