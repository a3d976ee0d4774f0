/*
 * Supplies the scene a board session plays in, either from the runtime's own builder when the
 * options name one or assembled here piece by piece. The camera comes first, because its size
 * places the floor and the HUD. The game manager and the scene context follow, and the pool,
 * boosters, level manager and onboarding are attached through that context. Last come the floor
 * and texts, which are handed to the game manager and its parts.
 */
#include "support/BoardSession.h"

#include "board/BoardTheme.h"
#include "board/DefaultItemPack.h"
#include "board/Global.h"
#include "board/Palette.h"
#include "board/SortingOrders.h"
#include "boosters/PowerUpManager.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "play/GameManager.h"
#include "play/ObjectPooling.h"
#include "progression/LevelManager.h"
#include "progression/OnBording.h"

namespace sw {
namespace {

// Every text gets the HUD's sorting order and a nearly opaque white outline. The result texts pass
// a null parent and replace the sorting order afterwards.
Text* WorldText(const char* name, Transform* parent, Vector2 at, int size, Color color, TextAnchor anchor) {
  auto* go = GameObject::Create(name, parent);
  go->transform().SetPosition(at);
  auto* t = go->AddComponent<Text>();
  t->fontSize = size;
  t->color = color;
  t->alignment = anchor;
  t->outlineColor = {1, 1, 1, 0.9f};
  t->outlineWidth = 2;
  t->sortingOrder = SortingOrder::kHudText;
  return t;
}
}  // namespace

void BoardSession::BuildScene() {
  if (options().buildScene)
    GamePlayRuntime::BuildScene();
  else
    BuildBoardScene();
}

void BoardSession::BuildBoardScene() {
  const Options& options = this->options();
  auto* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->backgroundColor = Palette::kBoardBackdrop;
  // The orthographic size is half the visible height. With a kept width of 9 on a 1080 by 1920
  // screen it is 9 * 1920 / 1080 * 0.5 = 8.
  cam->orthographicSize = options.keepWidth * options.height / static_cast<float>(options.width) * 0.5f;
  // Tells narrow screens from wide ones: 1080 by 1920 gives 0.5625 and counts as a phone, 1536 by
  // 2048 gives 0.75 and does not.
  Global::isIPhone = options.width / static_cast<float>(options.height) < 0.6f;

  auto* gmGo = GameObject::Create("GameManager");
  // The context must exist before the manager, which takes it when added.
  SceneContext* context = MakeSceneContext();
  auto* gm = GameManager::AddTo(gmGo, context);
  auto* poolGo = GameObject::Create("ObjectPooling");
  auto* pool = poolGo->AddComponent<ObjectPooling>();
  context->Provide<ObjectPooling>(pool);
  BoardTheme::Install(gm);
  pool->UseTemplates(BoardTheme::PoolTemplates());
  PowerUpManager::Provide(context, GameObject::Create("PowerUpManager")->AddComponent<PowerUpManager>());
  LevelManager::AddTo(context);
  OnBording::Provide(context, GameObject::Create("OnBording")->AddComponent<OnBording>());

  // The upper and side edges of the view as distances from its centre. HUD positions are measured
  // inwards from them and so follow the screen's shape.
  float top = cam->orthographicSize;
  float half = options.keepWidth / 2;
  auto* floor = GameObject::Create("BottomCollider");
  auto* fr = floor->AddComponent<SpriteRenderer>();
  fr->sprite = BoardTheme::ShelfBoardSprite();
  fr->drawMode = SpriteDrawMode::Sliced;
  fr->size = {options.keepWidth, 0.3f};
  fr->sortingOrder = SortingOrder::kShadow;
  auto* fc = floor->AddComponent<BoxCollider2D>();
  fc->size = {options.keepWidth, 0.3f};
  fc->isStatic = true;
  // The centre lies 0.3 above the lower edge of the view, at -7.7 when top is 8, so the board, 0.3
  // high, is wholly visible.
  floor->transform().SetPosition({0, -top + 0.3f, 0});
  floor->SetActive(false);
  gm->bottomCollider = floor;
  gm->levelParant = GameObject::Create("LevelParent");

  auto* hud = GameObject::Create("Hud");
  Color ink{0.36f, 0.2f, 0.1f, 1};
  // GameManager::AddTo must have set up the clock, coins, combo and result parts by now, since the
  // lines below write through those pointers.
  gm->clock->timeText =
      WorldText("TimeText", &hud->transform(), {0, top - 0.45f}, 44, ink, TextAnchor::MiddleCenter);
  auto* coinGo = GameObject::Create("CoinTarget", &hud->transform());
  coinGo->transform().SetPosition({-half + 0.45f, top - 0.45f, 0});
  auto* coinPic = coinGo->AddComponent<SpriteRenderer>();
  coinPic->sprite = DefaultItemPack::Get("coin");
  coinPic->sortingOrder = SortingOrder::kHudText;
  coinGo->transform().SetLocalScale({0.7f, 0.7f, 1});
  gm->coins->CoinTarget = coinGo;
  gm->coins->LevelcoinText = WorldText("LevelcoinText", &hud->transform(), {-half + 1.05f, top - 0.45f}, 36,
                                       ink, TextAnchor::MiddleLeft);
  gm->coutText =
      WorldText("coutText", &hud->transform(), {half - 0.3f, top - 0.45f}, 32, ink, TextAnchor::MiddleRight);
  // An alpha of 0 makes the combo text invisible at the start, although its object is active.
  gm->combo->comboSliderText = WorldText("comboSliderText", &hud->transform(), {0, top - 1.0f}, 30,
                                         {0.75f, 0.3f, 0.1f, 0}, TextAnchor::MiddleCenter);

  auto* failed =
      WorldText("levelFailedMain", nullptr, {0, 0}, 64, {0.7f, 0.1f, 0.1f, 1}, TextAnchor::MiddleCenter);
  failed->text = "Level failed";
  // Overrides the HUD order that WorldText has just set.
  failed->sortingOrder = SortingOrder::kResultText;
  failed->gameObject().SetActive(false);
  gm->result->levelFailedMain = &failed->gameObject();
  auto* complete =
      WorldText("levelComplatePanel", nullptr, {0, 0}, 64, {0.15f, 0.5f, 0.15f, 1}, TextAnchor::MiddleCenter);
  complete->text = "Level complete!";
  complete->sortingOrder = SortingOrder::kResultText;
  complete->gameObject().SetActive(false);
  gm->result->levelComplatePanel = &complete->gameObject();
}

}  // namespace sw
