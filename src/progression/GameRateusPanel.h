#pragma once
// The rate-us prompt of the home screen. It asks once per trigger level, on the first home arrival
// after a won level with the stored current level at or past 4, 11 or 16 (a lost or left attempt
// never brings it up), until the player answers it: rating or
// sending feedback stores "ShowRateus" = 1 and it never asks again; closing it leaves the later
// trigger levels to ask. The home screen opens it (RateusPanelOpen) once no other panel is up;
// WaitAndOpen is that check as a routine.
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace sw {

class GameRateusPanel : public Component {
 public:
  static constexpr int kTriggerLevels[] = {4, 11, 16};

  Ref<GameObject> removeAdsPanel;  // the prompt's panel object
  // The answers: each shows only when it has something to open here.
  Ref<GameObject> rateButton, feedbackButton;
  // The looks that ask for a rating (the stars, title and message) and the ones asking only for
  // feedback, shown instead when no rating can open.
  Ref<GameObject> stars, rateTitle, rateMessage, feedbackTitle, feedbackMessage;
  bool isPanelShow = false;
  // Configuration: the studio's feedback address and the game's name for the mail's subject.
  std::string feedbackAddress = "feedback@shelfwise.example";
  std::string gameName = "Shelfwise";

  void Start() override;  // eligibility: sets Global::isShowRatus

  void RateusPanelOpen();  // shows only the answers that can open something; none: it does not ask
  void Rateus();
  void FeedBack();
  void RateusPanelClose();

  // True when the prompt should ask now (the rule of Start, without side effects).
  static bool IsEligible();
  // The home screen's check: when Global::isShowRatus is set, waits until blocked() is false, then
  // opens the prompt once and clears the flag.
  Routine WaitAndOpen(std::function<bool()> blocked);
  // A feedback address that can go into a mailto address as it is (one @, no spaces, ?, &, ...).
  static bool IsPlainAddress(const std::string& address);
  // The store page to rate the game at (remote configuration "android_rateUsLink"), when it is a web
  // address; empty otherwise.
  static std::string RateLink();
  // Whether rating and sending feedback can open anything here.
  bool CanRate() const;
  bool CanSendFeedback() const;

  // The prompt's looks on a canvas of the home screen (the controller sits on the panel).
  static GameRateusPanel* Build(Transform* canvas);

 private:
  void CloseThen(std::function<void()> then);
};

}  // namespace sw
