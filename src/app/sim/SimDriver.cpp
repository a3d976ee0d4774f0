#include "app/sim/SimDriver.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "ads/MediationAdsManager.h"
#include "board/Global.h"
#include "boosters/BoosterDriver.h"
#include "content/levels/LevelSolver.h"
#include "home/HomeScreen.h"
#include "home/LevelPath.h"
#include "home/PacksManager.h"
#include "platform/Render.h"
#include "platform/RenderSystem.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "platform/ads/MediationAdSdk.h"
#include "platform/device/Device.h"
#include "platform/device/Shell.h"
#include "platform/store/Prefs.h"
#include "play/GameManager.h"
#include "progression/LevelManager.h"
#include "progression/LevelPlayPanel.h"
#include "progression/LifeManager.h"
#include "progression/NotificationManager.h"
#include "progression/RectSliderPrgress.h"
#include "progression/SceneTransition.h"
#include "scenes/GamePlayScene.h"
#include "scenes/LoadingManager.h"
#include "services/InGameCurrency.h"

namespace sw {
namespace {
// Thrown for input the caller got wrong. Handle catches it as a std::exception, so its text
// reaches the caller word for word as "error".
struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The result refers into c and is valid only as long as c is. The test comes first because a const
// Json cannot be indexed by a key it does not have.
const Json& Arg(const Json& c, const char* name) {
  if (!c.contains(name)) throw BadArgument(std::string("missing argument '") + name + "'");
  return c[name];
}
// Accepts whole numbers as well as fractions. Limits are left to the caller, since they differ by
// command.
float Num(const Json& c, const char* name) {
  const Json& v = Arg(c, name);
  if (!v.is_number()) throw BadArgument(std::string("'") + name + "' must be a number");
  return v.get<float>();
}
std::string Str(const Json& c, const char* name) {
  const Json& v = Arg(c, name);
  if (!v.is_string()) throw BadArgument(std::string("'") + name + "' must be a text");
  return v.get<std::string>();
}
Vector2 Point(const Json& c, const char* name) {
  const Json& v = Arg(c, name);
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    throw BadArgument(std::string("'") + name + "' must be [x, y]");
  return {v[0].get<float>(), v[1].get<float>()};
}
// Whole numbers only: [2, 1] is frame 2, column 1, while [2.0, 1] is refused. Whether such a frame
// exists is not checked here.
std::pair<int, int> Place(const Json& c, const char* name) {
  const Json& v = Arg(c, name);
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
    throw BadArgument(std::string("'") + name + "' must be [frame, column]");
  return {v[0].get<int>(), v[1].get<int>()};
}

// Starts on the bare board have no loading scene: the lives controller (and the notification
// manager it asks) are made on first use, kept as the loading scene keeps them.
LifeManager* EnsureLives(GamePlayRuntime& session) {
  if (LifeManager* lm = Service<LifeManager>::Get()) return lm;
  if (!Service<NotificationManager>::Get())
    GameObject::Create("NotificationManager")->AddComponent<NotificationManager>();
  auto* lm = GameObject::Create("LifeManager")->AddComponent<LifeManager>();
  session.Step(1);
  return lm;
}

Json LivesJson(const LifeManager& lm) {
  return {{"count", lm.TotalLife()},       {"full", lm.isFull()},
          {"timerOn", lm.isTimerOn},       {"nextLife", lm.TimeToNextLifeText()},
          {"infinite", lm.isInfinite()},   {"infiniteLeft", lm.InfiniteTimeText()},
          {"panelOpen", lm.isPanelOpen()}, {"price", lm.lifePurchasePrice}};
}

// Plays asked for by the start panel on the bare board (the game's own flow fades to "GamePlay").
int gStartPanelPlays = 0;
Ref<LevelPlayPanel> gStartPanel;  // the one built here for the bare board

LevelPlayPanel* EnsureStartPanel(GamePlayRuntime& session) {
  if (LevelPlayPanel* p = SceneContext::Of<LevelPlayPanel>(SceneContext::Active())) return p;
  if (gStartPanel) return gStartPanel.get();
  EnsureLives(session);
  auto* canvasGo = GameObject::Create("StartPanelCanvas");
  canvasGo->AddComponent<RectTransform>();
  canvasGo->AddComponent<Canvas>()->sortingOrder = 300;
  LevelPlayPanel* p = LevelPlayPanel::Build(&canvasGo->transform());
  if (!session.isGame()) p->playAction = [] { ++gStartPanelPlays; };
  gStartPanel = p;
  return p;
}

Json StartPanelJson(const LevelPlayPanel& p) {
  return {{"open", p.isOpen()},
          {"addTime", Global::isAddTimerPowerUp},
          {"magic", Global::isAddMagicPowerUp},
          {"plays", gStartPanelPlays},
          {"time", p.levelCompleteTime ? p.levelCompleteTime->text : std::string()}};
}

// A button pressed as a player's finger would press it, through the input's hit test; a button off
// the screen canvases is clicked directly and the answer says it bypassed the hit test.
Json PressButton(GamePlayRuntime& session, GameObject* go) {
  GamePlayRuntime::PlayerPress r = session.PressAsPlayer(go);
  if (r.pressed) return {{"ok", true}};
  if (!r.notScreenUi) return {{"ok", false}, {"error", r.reason}};
  Button* b = go->GetComponent<Button>();
  if (!b) return {{"ok", false}, {"error", "'" + go->name + "' is not a button"}};
  b->Click();
  session.Step(1);
  return {{"ok", true},
          {"bypassed", "'" + go->name + "' is not on a screen canvas: clicked without the hit test"}};
}

Json DragJson(const GamePlayRuntime::DragOutcome& o) {
  if (!o.error.empty()) throw BadArgument(o.error);
  return {{"ok", true}, {"pickedUp", o.pickedUp}, {"landed", o.landed}, {"moved", o.moved}};
}

// A label's object and two parents, e.g. "FreeCoinTile/Label".
std::string LabelPath(const GameObject& go) {
  std::string path = go.name;
  const Transform* t = go.transform().parent();
  for (int i = 0; i < 2 && t; ++i, t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

bool Intersect(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width - 0.5f && b.x < a.x + a.width - 0.5f && a.y < b.y + b.height - 0.5f &&
         b.y < a.y + a.height - 0.5f;
}

// Every text the player sees on the screen canvases: its fitted size, its box and what its lines
// measure, and the icons of its button (pictures beside it in the same button, smaller than the
// button) whose box its box overlaps.
Json VisibleLabels() {
  Json out = Json::array();
  Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  for (Graphic* g : Graphic::All()) {
    auto* t = dynamic_cast<Text*>(g);
    if (!t || !t->isActiveAndEnabled() || t->text.empty()) continue;
    bool boxed = t->worldBox.x > 0 && t->worldBox.y > 0;  // a world text with a box to fit
    if (!boxed && !t->GetComponentInParentCanvas()) continue;
    if (t->color.a * t->InheritedAlpha() <= 0.01f) continue;
    RenderSystem::TextLayout l = RenderSystem::LayoutOf(*t);
    if (!l.laidOut || !Intersect(l.box, screen)) continue;
    Json icons = Json::array();
    if (Transform* parent = t->transform().parent(); parent && parent->gameObject().GetComponent<Button>()) {
      auto* prt = parent->gameObject().GetComponent<RectTransform>();
      float parentArea = prt ? RenderSystem::ScreenBox(*prt).width * RenderSystem::ScreenBox(*prt).height : 0;
      for (Transform* sib : parent->children()) {
        if (sib == &t->transform() || !sib->gameObject().activeInHierarchy()) continue;
        auto* img = sib->gameObject().GetComponent<Image>();
        auto* srt = sib->gameObject().GetComponent<RectTransform>();
        if (!img || !srt || !img->enabled() || img->color.a * img->InheritedAlpha() <= 0.01f) continue;
        Rect ib = RenderSystem::ScreenBox(*srt);
        if (parentArea > 0 && ib.width * ib.height > 0.6f * parentArea) continue;  // a backdrop
        if (Intersect(ib, l.box)) icons.push_back(sib->gameObject().name);
      }
    }
    auto box = [](const Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); };
    out.push_back({{"name", LabelPath(t->gameObject())},
                   {"text", t->text},
                   {"px", l.px},
                   {"minPx", l.minPx},
                   {"box", box(l.box)},
                   {"drawn", box(l.drawn)},
                   {"fits", l.fits},
                   {"overIcons", icons}});
  }
  return out;
}
}  // namespace

SimDriver::SimDriver(int fps) {
  // Rewarded videos run the full mediation path against the simulated SDK, so `video` can steer them.
  MediationAdSdk::Reset();
  MediationAdSdk::simulated = true;
  // Nothing is handed to the desktop: what would be opened or shared is recorded for `events`.
  Device::SetMode(DeviceMode::Recording);
  GamePlayRuntime::Options o;
  o.fps = fps;
  // The gameplay scene builds the booster buttons and meter and wires the rewarded-video service.
  session_.Begin(GamePlayScene::SessionOptions(o));
}

// The ad simulation is static and outlives the driver, so it is reset for whatever runs next in
// the same process.
SimDriver::~SimDriver() { MediationAdSdk::Reset(); }

// Never throws. The inner guard turns a failed command into a normal error answer; the outer one
// covers a failure while building or writing that answer and returns a fixed text that needs no
// JSON code.
std::string SimDriver::Handle(const std::string& line) {
  // Answers quote file names, level errors and log lines, which may hold any bytes: the answer is
  // written with bad bytes replaced, and written inside the guard so no input can end the driver.
  try {
    Json answer;
    try {
      std::string reason;
      // Comes back empty when the text is not valid JSON, and reason then says why. Valid JSON
      // that is not an object gets through and is refused by Execute.
      auto command = ParseJsonChecked(line, &reason);
      answer = command ? Execute(*command) : Json{{"ok", false}, {"error", "not a JSON command: " + reason}};
    } catch (const std::exception& e) {
      answer = {{"ok", false}, {"error", e.what()}};
    } catch (...) {
      answer = {{"ok", false}, {"error", "command failed"}};
    }
    return DumpJson(answer);
  } catch (...) {
    return R"({"ok":false,"error":"the answer could not be written"})";
  }
}

// The game's own state: the scene, the boot, the stored progress, the wallet and what shows.
Json SimDriver::GameJson() {
  Json g = Json::object();
  g["scene"] = SceneManager::GetActiveScene().name;
  SceneTransition* fade = SceneTransition::Instance.get();
  g["fading"] = fade && (fade->isTransitioning() || fade->isCovering());
  if (LoadingManager* boot = Service<LoadingManager>::Get()) {
    RectSliderPrgress* bar = boot->sliderPrgress.get();
    g["loading"] = {{"noInternet", boot->isStopedGame},    {"loadGameDataCall", boot->loadGameDataCall},
                    {"isTimeOut", boot->isTimeOut},        {"nextScene", boot->nextScene},
                    {"bar", bar ? bar->targetWidth() : 0}, {"barCompleted", boot->isSliderCompleted}};
  }
  g["storedLevel"] = Prefs::GetInt("CurrentLevel");
  g["isOnBordingLevel"] = Prefs::GetInt("isOnBordingLevel");
  g["attemptCount"] = Prefs::GetInt("AttemptCount");
  g["wallet"] = InGameCurrency().CurrentCurrencyAmount();
  if (LevelManager* lm = LevelManager::instance.get()) {
    g["onboarding"] = lm->isonBordingLevel;
    g["preparedLevel"] = lm->assetLevelNumber;
    g["lookAheadLevel"] = lm->nextLevelObject ? lm->nextLevelNumber : 0;
    g["levelType"] = static_cast<int>(lm->GetLevelType());
  }
  if (GameManager* gm = GameManager::Current(); gm && gm->levelText) g["levelText"] = gm->levelText->text;
  // Panels: every active object of the scene (and the kept one) whose name says it is a panel.
  Json panels = Json::array();
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    const std::string& n = o->name;
    // A panel has a face of its own (a host object that only holds one is not a panel).
    bool panel = (n.find("Panel") != std::string::npos || n == "LevelFailedMain" || n == "NoInternet") &&
                 o->GetComponent<Image>() != nullptr;
    if (panel && n != "Panel") panels.push_back(n);
    for (Transform* ch : o->transform().children()) walk(&ch->gameObject());
  };
  for (GameObject* r : SceneManager::GetActiveScene().GetRootGameObjects()) walk(r);
  for (GameObject* r : SceneManager::KeptScene().GetRootGameObjects()) walk(r);
  g["panels"] = panels;
  if (LifeManager* lm = Service<LifeManager>::Get()) g["lives"] = LivesJson(*lm);
  return g;
}

Json SimDriver::HomeJson() const {
  Json h;
  HomeScreen* home = HomeScreen::Current();
  h["scene"] = SceneManager::GetActiveScene().name;
  h["shown"] = home != nullptr;
  if (!home) return h;
  h["level"] = home->LvlText ? home->LvlText->text : std::string();
  h["levelType"] = home->LvlTypeText && home->LvlTypeText->gameObject().activeInHierarchy()
                       ? home->LvlTypeText->text
                       : std::string();
  h["coins"] = home->gameCurrencyText ? home->gameCurrencyText->text : std::string();
  h["playEnabled"] = home->playBtn && home->playBtn->IsInteractable();
  h["tab"] = home->footer && home->footer->current == 1 ? "packs" : "home";
  // What the settings panel's switches show (true: on), whether or not the panel is open.
  auto on = [](const Ref<ToggleButton>& t) { return t && t->isOn(); };
  h["switches"] = {{"music", on(home->musicToggle)},
                   {"sound", on(home->soundToggle)},
                   {"vibration", on(home->vibrationToggle)}};
  Json packs = Json::array();
  if (PacksManager* pm = SceneContext::Of<PacksManager>(SceneContext::Active())) {
    for (int i = 0; i < static_cast<int>(pm->Packs.size()); ++i)
      packs.push_back({{"name", pm->Packs[i].packName},
                       {"unlockLevel", pm->Packs[i].packUnlockLevel},
                       {"unlocked", pm->IsUnlocked(i)}});
    h["revealShown"] = pm->isPanelOpen;
  }
  h["packs"] = packs;
  Json path = Json::array();
  if (LevelPath* lp = LevelPath::Current())
    for (const LevelPathStop& s : lp->shown)
      path.push_back({{"level", s.level},
                      {"current", s.current},
                      {"type", s.type == LevelType::Super_Hard ? "super_hard"
                               : s.type == LevelType::Hard     ? "hard"
                                                               : "normal"},
                      {"known", s.known}});
  h["path"] = path;
  return h;
}

Json SimDriver::Execute(const Json& c) {
  if (!c.is_object()) throw BadArgument("a command is a JSON object");
  std::string cmd = Str(c, "cmd");
  if (cmd == "boot") {
    int level = 0;
    if (c.contains("level")) {
      if (!c["level"].is_number_integer() || c["level"].get<int>() < 1)
        throw BadArgument("'level' must be a level number from 1");
      level = c["level"].get<int>();
    }
    GamePlayRuntime::Options o = session_.options();
    o.buildScene = {};
    session_.BeginGame(o, level);
    Json g = GameJson();
    g["ok"] = true;
    return g;
  }
  if (cmd == "game") {
    session_.Sync();
    Json g = GameJson();
    g["ok"] = true;
    return g;
  }
  // In the game the level on the board changes with the scenes: commands read the current one.
  if (session_.isGame()) session_.Sync();
  if (cmd == "place") {
    // The level's number (HUD label, unlock levels): `level`, else the stored "CurrentLevel".
    int number = Prefs::GetInt("CurrentLevel", 1);
    if (c.contains("level")) {
      if (!c["level"].is_number_integer() || c["level"].get<int64_t>() < 1 ||
          c["level"].get<int64_t>() > 100000)
        throw BadArgument("'level' must be a level number from 1");
      number = c["level"].get<int>();
      Prefs::SetInt("CurrentLevel", number);
    }
    std::string error;
    if (!session_.PlaceFile(Str(c, "file"), &error)) return {{"ok", false}, {"error", error}};
    return {{"ok", true}, {"frames", session_.frameCount()}, {"items", session_.LiveItemCount()}};
  }
  if (cmd == "advance") {
    float s = Num(c, "seconds");
    if (s < 0 || s > 3600) throw BadArgument("'seconds' must be from 0 to 3600");
    session_.Advance(s);
    return {{"ok", true}, {"time", Time::unscaledTime}};
  }
  if (cmd == "drag") {
    auto to = Place(c, "to");
    if (c.contains("bucket")) {
      if (!c["bucket"].is_number_integer()) throw BadArgument("'bucket' must be a whole number");
      return DragJson(session_.DragFromBucket(c["bucket"].get<int>(), to.first, to.second));
    }
    auto from = Place(c, "from");
    return DragJson(session_.Drag(from.first, from.second, to.first, to.second));
  }
  if (cmd == "pointer") {
    std::string phase = Str(c, "phase");
    Vector2 at = Point(c, "at");
    int finger = c.contains("finger") && c["finger"].is_number_integer() ? c["finger"].get<int>() : 0;
    if (phase == "down")
      session_.PointerDown(at, finger);
    else if (phase == "move")
      session_.PointerMove(at, finger);
    else if (phase == "up")
      session_.PointerUp(at, finger);
    else
      throw BadArgument("'phase' must be down, move or up");
    session_.Step(1);
    return {{"ok", true}};
  }
  if (cmd == "home") {
    Json h = HomeJson();
    h["ok"] = true;
    return h;
  }
  if (cmd == "solve") {
    // The solver's line for the board as it stands, as `drag` arguments: on the board's own model
    // while it is in step, else on the board read back as a level.
    if (const LevelModel* live = session_.LiveModel()) {
      auto line = LevelSolver::SolveFrom(*live, {});
      if (!line.won()) return {{"ok", false}, {"error", "no win found: " + line.reason}};
      Json moves = Json::array();
      for (const auto& m : line.moves) {
        Json move = {{"to", {m.toFrame, m.toColumn}}};
        if (m.fromBucket >= 0)
          move["bucket"] = m.fromBucket;
        else
          move["from"] = {m.fromFrame, m.fromColumn};
        moves.push_back(move);
      }
      return {{"ok", true}, {"moves", moves}, {"on", "model"}};
    }
    auto board = session_.Snapshot();
    if (!board.level) return {{"ok", false}, {"error", board.error}};
    auto line = LevelSolver::Solve(*board.level);
    if (!line.won()) return {{"ok", false}, {"error", "no win found: " + line.reason}};
    // The solver numbers only the frames and buckets still there; moves name the driver's numbers.
    auto number = [](const std::vector<int>& map, int i) {
      if (i < 0 || i >= static_cast<int>(map.size()))
        throw std::runtime_error("the solver named no such place");
      return map[static_cast<size_t>(i)];
    };
    Json moves = Json::array();
    for (const auto& m : line.moves) {
      Json move = {{"to", {number(board.frameIndex, m.toFrame), m.toColumn}}};
      if (m.fromBucket >= 0)
        move["bucket"] = number(board.bucketIndex, m.fromBucket);
      else
        move["from"] = {number(board.frameIndex, m.fromFrame), m.fromColumn};
      moves.push_back(move);
    }
    return {{"ok", true}, {"moves", moves}, {"on", "board"}};
  }
  if (cmd == "press") {
    std::string name = Str(c, "name");
    GameObject* go = GamePlayRuntime::FindNamed(name);
    if (!go) throw BadArgument("no object named '" + name + "'");
    if (go->GetComponent<Button>()) return PressButton(session_, go);
    // Anything else: a finger down and up on it, through the input as a player's.
    session_.Press(name);
    return {{"ok", true}};
  }
  if (cmd == "booster" || cmd == "purchase")
    return BoosterDriver::Handle(c, [this](GameObject* go) { return PressButton(session_, go); });
  if (cmd == "lives") {
    LifeManager* lm = EnsureLives(session_);
    if (c.contains("do")) {
      std::string d = Str(c, "do");
      if (d == "cut") {
        lm->CutLife();
      } else if (d == "open") {
        lm->OpenLifePanel();
      } else if (d == "close") {
        lm->CloseMoreLifePanel();
      } else if (d == "infinite") {
        float hours = Num(c, "hours");
        if (!(hours > 0) || hours > 24 * 365) throw BadArgument("'hours' must be above 0 and at most a year");
        lm->SetupInfiniteLife(hours);
      } else if (d == "header") {
        // The lives and coins header on a canvas of the current scene, where the home screen has it.
        auto* canvasGo = GameObject::Create("LivesHeaderCanvas");
        canvasGo->AddComponent<RectTransform>();
        canvasGo->AddComponent<Canvas>()->sortingOrder = 200;
        lm->CreateHeader(&canvasGo->transform(), {0, 860});
      } else {
        throw BadArgument("'do' must be cut, open, close, infinite or header");
      }
      session_.Step(1);
    }
    return {{"ok", true}, {"lives", LivesJson(*lm)}};
  }
  if (cmd == "startpanel") {
    LevelPlayPanel* p = EnsureStartPanel(session_);
    if (!c.contains("open") || c["open"] == true) {
      if (!p->isOpen()) p->StartLevelPanelOpen();
      session_.Step(1);
    }
    return {{"ok", true}, {"panel", StartPanelJson(*p)}};
  }
  if (cmd == "video") {
    // `granted` is shorthand for how the next videos end: watched to the reward, or closed at once.
    if (c.contains("granted")) {
      if (!c["granted"].is_boolean()) throw BadArgument("'granted' must be true or false");
      AdSimulation& sim = MediationAdSdk::simulation;
      sim.noFill = sim.failToShow = false;
      sim.rewardAfterClose = -1;
      sim.closeEarlyAfter = c["granted"].get<bool>() ? -1.f : 0.f;
    }
    Json a = BoosterDriver::Handle(c, [this](GameObject* go) { return PressButton(session_, go); });
    if (a.value("ok", false))
      a["granted"] = MediationAdSdk::simulation.closeEarlyAfter < 0 && !MediationAdSdk::simulation.noFill &&
                     !MediationAdSdk::simulation.failToShow;
    return a;
  }
  if (cmd == "state") {
    Json s = session_.State();
    s["game"] = GameJson();
    s["boosters"] = BoosterDriver::State();
    MediationAdsManager* ads = MediationAdsManager::instance.get();
    s["video"] = {{"simulated", MediationAdSdk::simulated},
                  {"showing", MediationAdSdk::IsShowing()},
                  {"placement", ads ? ads->AdLocation : std::string()}};
    s["ok"] = true;
    return s;
  }
  if (cmd == "prefs.get") {
    std::string key = Str(c, "key");
    std::string type = c.contains("type") ? Str(c, "type") : "int";
    Json v;
    if (type == "int")
      v = Prefs::GetInt(key);
    else if (type == "float")
      v = Prefs::GetFloat(key);
    else if (type == "string")
      v = Prefs::GetString(key);
    else
      throw BadArgument("'type' must be int, float or string");
    return {{"ok", true}, {"key", key}, {"value", v}, {"present", Prefs::HasKey(key)}};
  }
  if (cmd == "prefs.set") {
    std::string key = Str(c, "key");
    const Json& v = Arg(c, "value");
    if (v.is_number_integer())
      Prefs::SetInt(key, v.get<int>());
    else if (v.is_number())
      Prefs::SetFloat(key, v.get<float>());
    else if (v.is_string())
      Prefs::SetString(key, v.get<std::string>());
    else
      throw BadArgument("'value' must be a number or a text");
    Prefs::Save();
    return {{"ok", true}};
  }
  if (cmd == "clock") {
    std::string at = Str(c, "set");  // local time "YYYY-MM-DD HH:MM:SS"
    std::tm tm{};
    std::istringstream in(at);
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    if (in.fail()) throw BadArgument("'set' must be \"YYYY-MM-DD HH:MM:SS\" (local time)");
    tm.tm_isdst = -1;
    DeviceClock::Set(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
    DeviceClock::SetFollowsEngine(!c.contains("follow") || c["follow"] == true);
    return {{"ok", true}};
  }
  if (cmd == "labels") return {{"ok", true}, {"labels", VisibleLabels()}};
  if (cmd == "screenshot") {
    std::string path = Str(c, "path");
    if (!RenderSystem::renderer())
      return {{"ok", false}, {"error", "no renderer (the driver runs without one)"}};
    RenderSystem::DrawFrame();
    if (!RenderSystem::SaveScreenshot(path))
      return {{"ok", false}, {"error", "screenshot could not be saved"}};
    return {{"ok", true}, {"path", path}};
  }
  if (cmd == "events") {
    Json logs = Json::array();
    for (auto& l : log_.Take())
      logs.push_back({{"level", l.level == LogLevel::Error     ? "error"
                                : l.level == LogLevel::Warning ? "warning"
                                                               : "info"},
                      {"text", l.text}});
    Json sounds = Json::array(), vib = Json::array(), ev = Json::array();
    for (size_t i = soundsSeen_; i < session_.sounds.size(); ++i) sounds.push_back(session_.sounds[i]);
    for (size_t i = vibrationsSeen_; i < session_.vibrations.size(); ++i)
      vib.push_back(session_.vibrations[i]);
    for (size_t i = eventsSeen_; i < session_.events.size(); ++i)
      ev.push_back({{"name", session_.events[i].first}, {"params", session_.events[i].second}});
    // What the game handed to the desktop (recorded headless): addresses opened, texts shared.
    Json opened = Json::array(), shared = Json::array();
    auto addresses = Browser::Recorded();
    auto texts = ShareSheet::Recorded();
    for (size_t i = std::min(openedSeen_, addresses.size()); i < addresses.size(); ++i)
      opened.push_back(addresses[i]);
    for (size_t i = std::min(sharedSeen_, texts.size()); i < texts.size(); ++i)
      shared.push_back({{"subject", texts[i].subject}, {"text", texts[i].text}});
    openedSeen_ = addresses.size();
    sharedSeen_ = texts.size();
    soundsSeen_ = session_.sounds.size();
    vibrationsSeen_ = session_.vibrations.size();
    eventsSeen_ = session_.events.size();
    return {{"ok", true},      {"log", logs},      {"sounds", sounds}, {"vibrations", vib},
            {"analytics", ev}, {"opened", opened}, {"shared", shared}};
  }
  if (cmd == "quit") {
    quit_ = true;
    return {{"ok", true}};
  }
  throw BadArgument("unknown command '" + cmd + "'");
}

}  // namespace sw
