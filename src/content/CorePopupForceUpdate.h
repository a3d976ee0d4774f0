#pragma once
// The forced-update gate. Once per run, after the publisher SDK has started (and fetched its
// experiment configuration), the game compares its version with the configured minimum and target:
// below the minimum a popup offers only its update button (the game cannot be used until it is
// updated); below the target it offers update and cancel. Update opens the store page.
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Render.h"
#include "platform/Routine.h"

namespace sw {

struct LocalizeInfo {
  std::string Language, Title, Update, Cancel;
};

// The popup's texts by system language, shipped with the game (assets/sdk).
struct QuorvelPopupForceUpdateLanguage {
  std::vector<LocalizeInfo> localizeInfos;
  // Reads the shipped list; empty (error logged) when it cannot be read. Limits: 64 KiB, 100 entries.
  static QuorvelPopupForceUpdateLanguage Load();
  static QuorvelPopupForceUpdateLanguage Parse(const std::string& text, std::string* error = nullptr);
};

class QuorvelPopupForceUpdate : public Component {
 public:
  Ref<GameObject> groupOkCancel, groupOk;
  Ref<Text> textTitle, textUpdate, textUpdate1, textCancel;
  std::string storeUrl;  // f_core_popupUpdate_url_store_android; empty: the store's page of this app

  // The popup built from its template, on a canvas above every scene; survives scene changes.
  static QuorvelPopupForceUpdate* Create();

  void ShowOkOnly();
  void ShowOkCancel();
  void UpdateUI(const std::string& systemLanguage, const QuorvelPopupForceUpdateLanguage& texts);
  void ButtonUpdate();
  void ButtonCancel();

  // The store's page of this app ("market://details?id=PACKAGE").
  static std::string StorePageOf(const std::string& packageName);
};

class CorePopupForceUpdate : public Component {
 public:
  static inline Ref<QuorvelPopupForceUpdate> shownPopup;  // the popup of this run, if one was shown

  // Runs when the program loads: registers for the SDK's start-up completion.
  static void Init();
  // Adds the gate to the SDK's host object unless it is there.
  static void OnInitComplete();
  // 1 when v1 is newer, 0 when equal (a missing part counts as 0: 1.2 equals 1.2.0), -1 when older
  // or not a version. An empty version compares as equal to anything.
  static int CompareVersion(const std::string& v1, const std::string& v2);

  void Start() override;

 private:
  Routine Check();
};

}  // namespace sw
