#include "progression/GameRateusPanel.h"

#include <algorithm>

#include "board/Global.h"
#include "board/Palette.h"
#include "platform/Log.h"
#include "platform/device/Shell.h"
#include "platform/store/Prefs.h"
#include "play/PanelAnimation.h"
#include "progression/MetaUi.h"
#include "progression/PanelSupport.h"
#include "services/GamePreferences.h"
#include "services/RemoteValues.h"
#include "services/analytics/GameAnalyzer.h"

namespace sw {

namespace {
constexpr const char* kAnswered = "ShowRateus";
// The level the prompt last asked at: it asks once per trigger level (again once a later trigger
// level is reached).
constexpr const char* kAskedAt = "RateusAskedLevel";
constexpr float kRateY = -150, kFeedbackY = -320;  // the answers' places on the card
}  // namespace

bool GameRateusPanel::IsEligible() {
  // Asked on the first home arrival after a win (never right after a lost or left attempt), once
  // the stored level is at or past a trigger level it has not asked at yet.
  if (Prefs::GetInt(kAnswered) != 0 || !Global::isBackToGameplay || !Global::isBackFromWin) return false;
  int level = GamePreferences::CurrentLevel();
  int trigger = 0;
  for (int t : kTriggerLevels)
    if (t <= level) trigger = t;
  return trigger > 0 && Prefs::GetInt(kAskedAt) < trigger;
}

void GameRateusPanel::Start() {
  if (!Prefs::HasKey(kAnswered)) Prefs::SetInt(kAnswered, 0);
  if (IsEligible()) Global::isShowRatus = true;
}

Routine GameRateusPanel::WaitAndOpen(std::function<bool()> blocked) {
  // The flag is the only ticket: without it the routine ends at once and blocked is not called.
  if (!Global::isShowRatus) co_return;
  while (blocked && blocked()) co_await NextFrame{};
  // Frames may have passed in the wait, and another caller may have used the flag up meanwhile.
  if (!Global::isShowRatus) co_return;
  Global::isShowRatus = false;
  RateusPanelOpen();
}

std::string GameRateusPanel::RateLink() {
  std::string link = RemoteValues::instance ? RemoteValues::instance->GetValue("android_rateUsLink") : "";
  std::string scheme = Browser::SchemeOf(link);
  return scheme == "https" || scheme == "http" ? link : std::string();
}

bool GameRateusPanel::CanRate() const { return Browser::CanOpen() && !RateLink().empty(); }

bool GameRateusPanel::CanSendFeedback() const {
  return Browser::CanOpen() && IsPlainAddress(feedbackAddress);
}

void GameRateusPanel::RateusPanelOpen() {
  // A prompt whose answers could open nothing here would only be closed: it does not ask.
  if (!CanRate() && !CanSendFeedback()) {
    Debug::LogVerbose("rate us: neither a rate address nor a feedback address can be opened here");
    return;
  }
  GameAnalyzer::LogTheEvent("Rateus_Dialog_Open");
  Prefs::SetInt(kAskedAt, GamePreferences::CurrentLevel());
  bool rate = CanRate();
  if (GameObject* b = rateButton.get()) b->SetActive(rate);
  // Without a rating to open, the panel does not invite one: no stars, a feedback title and message.
  for (GameObject* g : {stars.get(), rateTitle.get(), rateMessage.get()})
    if (g) g->SetActive(rate);
  for (GameObject* g : {feedbackTitle.get(), feedbackMessage.get()})
    if (g) g->SetActive(!rate);
  if (GameObject* b = feedbackButton.get()) {
    b->SetActive(CanSendFeedback());
    // Alone, it takes the rate button's place under the message.
    if (auto* rt = b->GetComponent<RectTransform>()) rt->anchoredPosition.y = rate ? kFeedbackY : kRateY;
  }
  if (GameObject* p = removeAdsPanel.get()) p->SetActive(true);
  isPanelShow = true;
}

// The follow-up runs after the closing animation, or at once when the panel has none. If the
// controller is destroyed first, the follow-up is dropped.
void GameRateusPanel::CloseThen(std::function<void()> then) {
  Ref<GameRateusPanel> self = this;
  auto done = [self, then = std::move(then)] {
    if (!self) return;
    if (GameObject* p = self->removeAdsPanel.get()) p->SetActive(false);
    self->isPanelShow = false;
    if (then) then();
  };
  GameObject* p = removeAdsPanel.get();
  PanelAnimation* anim = p ? p->GetComponentInChildren<PanelAnimation>() : nullptr;
  if (anim)
    anim->ClosePanel(done);
  else
    done();
}

void GameRateusPanel::Rateus() {
  GameAnalyzer::LogTheEvent("Rateus_Panel_Rateus_Click");
  Prefs::SetInt(kAnswered, 1);
  CloseThen([] {
    // The address comes from remote configuration: only a web address is opened.
    std::string link = RateLink();
    if (link.empty()) {
      Debug::LogError("rate us: no web address in android_rateUsLink");
      return;
    }
    Browser::OpenUrl(link);
  });
}

bool GameRateusPanel::IsPlainAddress(const std::string& a) {
  if (a.empty() || a.size() > 254) return false;
  size_t at = a.find('@');
  // "a@b" passes; "@b", "a@" and "a@b@c" do not.
  if (at == std::string::npos || at == 0 || at + 1 >= a.size() || a.find('@', at + 1) != std::string::npos)
    return false;
  return std::all_of(a.begin(), a.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == '+' || c == '@';
  });
}

void GameRateusPanel::FeedBack() {
  GameAnalyzer::LogTheEvent("Rateus_Panel_Feedback_Click");
  Prefs::SetInt(kAnswered, 1);
  // Copied into the callback, which therefore needs nothing from the panel when it runs.
  std::string to = feedbackAddress, subject = gameName + " Feedback";
  CloseThen([to, subject] {
    // The address is configuration: one that would add parts to the mail address is refused.
    if (!IsPlainAddress(to)) {
      Debug::LogError("feedback: the configured address is not a plain mail address");
      return;
    }
    MailComposer::Compose(to, subject, "Here is my feedback...");
  });
}

void GameRateusPanel::RateusPanelClose() {
  PanelSupport::Sound("btnClick");
  CloseThen({});
}

GameRateusPanel* GameRateusPanel::Build(Transform* canvas) {
  GameObject* card = nullptr;
  Vector2 size{880, 900};
  GameObject* panel = MetaUi::Panel("RateusPanel", canvas, size, &card);
  auto* host = CreateUiObject("GameRateusPanel", canvas, {0, 0}, {10, 10});
  auto* p = host->AddComponent<GameRateusPanel>();
  p->removeAdsPanel = panel;
  Transform* ct = &card->transform();
  p->rateTitle =
      &MetaUi::Keyed(CreateUiObject("Title", ct, {0, 360}, {760, 110}), "rate_us", 70, Palette::kPanelTitle)
           ->gameObject();
  p->feedbackTitle = &MetaUi::Keyed(CreateUiObject("FeedbackTitle", ct, {0, 360}, {760, 110}),
                                    "feedback_title", 70, Palette::kPanelTitle)
                          ->gameObject();
  auto* stars = CreateUiObject("Stars", ct, {0, 200}, {700, 130});
  p->stars = stars;
  for (int i = 0; i < 5; ++i) {
    auto* s = CreateUiObject("Star", &stars->transform(), {-260.f + i * 130.f, 0}, {120, 120});
    auto* im = s->AddComponent<Image>();
    im->sprite = MetaUi::RewardPicture("star");
    im->preserveAspect = true;
    im->raycastTarget = false;
  }
  p->rateMessage =
      &MetaUi::Keyed(CreateUiObject("Message", ct, {0, 30}, {740, 170}), "rate_msg", 50, Palette::kInk)
           ->gameObject();
  // Alone, the feedback message also takes the stars' place.
  p->feedbackMessage = &MetaUi::Keyed(CreateUiObject("FeedbackMessage", ct, {0, 120}, {740, 260}),
                                      "feedback_msg", 54, Palette::kInk)
                            ->gameObject();
  p->feedbackTitle->SetActive(false);
  p->feedbackMessage->SetActive(false);
  Ref<GameRateusPanel> r = p;
  Button* rate =
      MetaUi::KeyedButton("RateusButton", ct, {0, kRateY}, {520, 140}, "rate", Palette::kOrange, [r] {
        if (r) r->Rateus();
      });
  Button* feedback = MetaUi::KeyedButton("FeedbackButton", ct, {0, kFeedbackY}, {520, 130}, "feedback",
                                         {0.18f, 0.5f, 0.16f, 1}, [r] {
                                           if (r) r->FeedBack();
                                         });
  Button* close = MetaUi::CloseButton("RateusCloseButton", ct, size, [r] {
    if (r) r->RateusPanelClose();
  });
  p->rateButton = &rate->gameObject();
  p->feedbackButton = &feedback->gameObject();
  if (auto* anim = card->GetComponent<PanelAnimation>()) {
    anim->clickable = {rate, feedback, close};
    anim->closeBtn = &close->gameObject();
  }
  return p;
}

}  // namespace sw
