// The Android vibrator service, reached through JNI from the activity SDL
// runs in. Compiled only into Android builds; elsewhere the game has no
// vibrator unless the app installs one.
#ifdef __ANDROID__
#include <SDL2/SDL_system.h>
#include <jni.h>

#include "engine/core/Log.h"
#include "game/services/VibrationController.h"

namespace updraft::game {
namespace {

// Wraps Android's vibrator service for the game. The constructor looks the service up once and
// caches a global reference and the method ids; the other methods only call through them. Whatever
// could not be found stays null, so its calls do nothing and HasVibrator answers false. The JNIEnv
// is kept too, and JNI ties it to one thread, so calls belong on the constructing thread.
class AndroidVibrator : public Vibrator {
 public:
  AndroidVibrator() {
    env_ = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    jobject activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (!env_ || !activity) return;
    jclass activityClass = env_->GetObjectClass(activity);
    jmethodID getSystemService =
        env_->GetMethodID(activityClass, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
    jstring name = env_->NewStringUTF("vibrator");
    jobject service = getSystemService ? env_->CallObjectMethod(activity, getSystemService, name) : nullptr;
    env_->DeleteLocalRef(name);
    if (service) {
      // The local reference is deleted below; only a global one stays valid for later calls.
      vibrator_ = env_->NewGlobalRef(service);
      jclass vibratorClass = env_->GetObjectClass(service);
      hasVibrator_ = env_->GetMethodID(vibratorClass, "hasVibrator", "()Z");
      vibrate_ = env_->GetMethodID(vibratorClass, "vibrate", "(J)V");
      // The signature picks the Java overload: (J)V takes one long, ([JI)V a long array and an
      // int.
      vibratePattern_ = env_->GetMethodID(vibratorClass, "vibrate", "([JI)V");
      cancel_ = env_->GetMethodID(vibratorClass, "cancel", "()V");
      env_->DeleteLocalRef(vibratorClass);
      env_->DeleteLocalRef(service);
    }
    // A failed lookup leaves a Java exception pending, which would disturb later JNI calls.
    if (env_->ExceptionCheck()) env_->ExceptionClear();
    env_->DeleteLocalRef(activityClass);
    env_->DeleteLocalRef(activity);
  }

  bool HasVibrator() override {
    if (!vibrator_ || !hasVibrator_) return false;
    return env_->CallBooleanMethod(vibrator_, hasVibrator_) == JNI_TRUE;
  }
  void Vibrate(int64_t milliseconds) override {
    if (vibrator_ && vibrate_) env_->CallVoidMethod(vibrator_, vibrate_, static_cast<jlong>(milliseconds));
  }
  // Android reads the pattern as alternating waits and buzzes in milliseconds: {0, 100, 50, 200}
  // buzzes 100, rests 50, buzzes 200. `repeat` is the index to loop from until Cancel, -1 for
  // once.
  void Vibrate(const std::vector<int64_t>& pattern, int repeat) override {
    if (!vibrator_ || !vibratePattern_) return;
    jlongArray array = env_->NewLongArray(static_cast<jsize>(pattern.size()));
    std::vector<jlong> values(pattern.begin(), pattern.end());
    env_->SetLongArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    env_->CallVoidMethod(vibrator_, vibratePattern_, array, static_cast<jint>(repeat));
    env_->DeleteLocalRef(array);
  }
  void VibrateDefault() override { Vibrate(kDefaultMilliseconds); }
  void Cancel() override {
    if (vibrator_ && cancel_) env_->CallVoidMethod(vibrator_, cancel_);
  }

 private:
  static constexpr int64_t kDefaultMilliseconds = 400;  // what the platform's short buzz lasts
  JNIEnv* env_ = nullptr;
  jobject vibrator_ = nullptr;
  jmethodID hasVibrator_ = nullptr, vibrate_ = nullptr, vibratePattern_ = nullptr, cancel_ = nullptr;
};

}  // namespace

std::shared_ptr<Vibrator> CreatePlatformVibrator() { return std::make_shared<AndroidVibrator>(); }

}  // namespace updraft::game
#endif
