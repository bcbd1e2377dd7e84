// Test support for message boxes, sounds and modal dialogs: a scripted
// answerer that records the boxes a test causes, a recorder of the sound sink,
// and the hook of modal dialogs. In the test library nvplatform_testing,
// which only tests and test kits link.
#pragma once
#include <win/dialog.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
// Installs the answerer of the process's message boxes (NULL removes it):
// while one is installed, every MessageBox asks it first; an answer other
// than 0 is returned without a window, 0 shows the box as usual. It may be
// called on any thread.
NVAPI void WINAPI NvSetMessageBoxAnswerer(NVMSGBOXANSWERER answerer, void* ctx);
// Installs the process's sound sink (NULL removes it).
NVAPI void WINAPI NvSetSoundSink(NVSOUNDSINK sink, void* ctx);
// Installs the hook of the process's modal dialogs (NULL removes it): while
// one is installed, each modal dialog calls it once, on the dialog's thread,
// after WM_INITDIALOG and the messages that initialisation queued, when its
// loop first has nothing else to do (<win/dialogscript.h> builds on it).
NVAPI void WINAPI NvSetModalDialogHook(NVMODALDIALOGHOOK hook, void* ctx);
}

namespace nv::test {

// Answers message boxes from a script while it lives, and records what each
// box would have shown. Answers are taken in order; when none is left the
// box gets `fallback` (IDOK unless changed; 0 shows the real box).
class ScriptedMessageBoxes {
 public:
  struct Shown {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
  };
  explicit ScriptedMessageBoxes(std::vector<int> answers = {}, int fallback = IDOK)
      : answers_(answers.begin(), answers.end()), fallback_(fallback) {
    NvSetMessageBoxAnswerer(&Answer, this);
  }
  ~ScriptedMessageBoxes() { NvSetMessageBoxAnswerer(nullptr, nullptr); }
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  void Plan(int answer) {
    std::lock_guard<std::mutex> l(m_);
    answers_.push_back(answer);
  }
  std::vector<Shown> Boxes() {
    std::lock_guard<std::mutex> l(m_);
    return shown_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> l(m_);
    return shown_.size();
  }

 private:
  static int CALLBACK Answer(void* ctx, HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    auto* self = static_cast<ScriptedMessageBoxes*>(ctx);
    std::lock_guard<std::mutex> l(self->m_);
    int answer = self->fallback_;
    if (!self->answers_.empty()) {
      answer = self->answers_.front();
      self->answers_.pop_front();
    }
    self->shown_.push_back({owner, text ? text : "", caption ? caption : "", type, answer});
    return answer;
  }
  std::mutex m_;
  std::deque<int> answers_;
  int fallback_;
  std::vector<Shown> shown_;
};

// Records the sounds of the process while it lives.
class SoundRecorder {
 public:
  SoundRecorder() { NvSetSoundSink(&Record, this); }
  ~SoundRecorder() { NvSetSoundSink(nullptr, nullptr); }
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;
  struct Sound {
    UINT kind;
    UINT type;
    DWORD frequency;
    DWORD duration;
    std::string name;
  };
  std::vector<Sound> Sounds() {
    std::lock_guard<std::mutex> l(m_);
    return sounds_;
  }

 private:
  static void CALLBACK Record(void* ctx, const NvSoundEvent* s) {
    auto* self = static_cast<SoundRecorder*>(ctx);
    std::lock_guard<std::mutex> l(self->m_);
    self->sounds_.push_back({s->kind, s->type, s->frequency, s->duration, s->name ? s->name : ""});
  }
  std::mutex m_;
  std::vector<Sound> sounds_;
};

}  // namespace nv::test
