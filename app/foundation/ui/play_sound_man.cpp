/*
 * Plays sound files through Qt: waves with a sound effect, the other two kinds with a media player
 * each. Each play call first checks that the file and an audio output exist, then reuses a player
 * made on first use. Only PlayWave can wait for the end of the sound, by running a local event
 * loop.
 */
#include "app/foundation/ui/play_sound_man.h"

#include "platform/singletons.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {

// A sound played to its end blocks the caller no longer than this.
constexpr int kSyncPlayLimitMs = 30000;

bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return !fileName.empty() && std::filesystem::is_regular_file(fileName, ec);
}

// Made absolute because a media URL should not depend on the working directory; if that fails, the
// name is used as given.
QUrl FileUrl(const std::string& fileName) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
  return QUrl::fromLocalFile(QString::fromStdString(ec ? fileName : absolute.string()));
}

bool HasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// A media player with its audio output, made on first use.
struct MediaPlayer {
  // Declared before the player so that it is destroyed after it, as the player holds a plain
  // pointer to it.
  std::unique_ptr<QAudioOutput> output;
  std::unique_ptr<QMediaPlayer> player;
  // Remembers that no media backend was found, so that later calls do not try to create a player
  // again.
  bool unavailable = false;

  QMediaPlayer* Get() {
    if (player || unavailable) return player.get();
    player = std::make_unique<QMediaPlayer>();
    if (!player->isAvailable()) {
      player.reset();
      unavailable = true;
      return nullptr;
    }
    output = std::make_unique<QAudioOutput>();
    player->setAudioOutput(output.get());
    return player.get();
  }

  bool Play(const std::string& fileName) {
    QMediaPlayer* media = Get();
    if (media == nullptr) return false;
    media->stop();
    media->setSource(FileUrl(fileName));
    media->play();
    // Reports only an error already known at this point; playback itself runs on after the return.
    return media->error() == QMediaPlayer::NoError;
  }
};

}  // namespace

// Separate players, so a sound of one kind does not cut off one of another.
struct TPlaySoundMan::Players {
  std::unique_ptr<QSoundEffect> wave;
  MediaPlayer mci;
  MediaPlayer mp3;
};

TPlaySoundMan::TPlaySoundMan() : players_(std::make_unique<Players>()) {}
// Defined here, where Players is a complete type, as unique_ptr needs to delete it.
TPlaySoundMan::~TPlaySoundMan() = default;

bool TPlaySoundMan::PlayWave(const std::string& fileName, bool isAsync, bool clearPrevSound) {
  if (!FileExists(fileName) || !HasAudioOutput()) return false;
  std::unique_ptr<QSoundEffect>& wave = players_->wave;
  if (wave && wave->isPlaying()) {
    // Without clearPrevSound a wave still playing wins and the new one is refused.
    if (!clearPrevSound) return false;
    wave->stop();
  }
  if (!wave) wave = std::make_unique<QSoundEffect>();
  wave->setSource(FileUrl(fileName));
  wave->play();
  if (wave->status() == QSoundEffect::Error) return false;
  if (isAsync) return true;

  QEventLoop wait;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
  // The loop is the context object, so these connections end with it; the sound effect outlives
  // this call and would otherwise call into dead locals.
  QObject::connect(wave.get(), &QSoundEffect::playingChanged, &wait, [&] {
    if (!wave->isPlaying()) wait.quit();
  });
  QObject::connect(wave.get(), &QSoundEffect::statusChanged, &wait, [&] {
    if (wave->status() == QSoundEffect::Error) wait.quit();
  });
  limit.start(kSyncPlayLimitMs);
  // Clicks and keys are held back while waiting, but timers and other events still run.
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  // Reaching the time limit counts as success and does not stop the sound; only an error answers
  // false.
  return wave->status() != QSoundEffect::Error;
}

bool TPlaySoundMan::PlayWaveMCI(const std::string& fileName) {
  if (!FileExists(fileName) || !HasAudioOutput()) return false;
  return players_->mci.Play(fileName);
}

bool TPlaySoundMan::PlayMP3(const std::string& fileName) {
  if (!FileExists(fileName) || !HasAudioOutput()) return false;
  return players_->mp3.Play(fileName);
}

TPlaySoundMan& PlaySoundMan() { return platform::Singleton<TPlaySoundMan>::Instance(); }
