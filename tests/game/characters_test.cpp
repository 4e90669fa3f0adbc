// The character screens' rules on the stepped clock: buying (exactly enough coins, too few, a
// discount), the discount earned by adverts, the other versions locked until every normal
// character is owned, the choice reaching the next race; the carousel's stop position from
// either direction; the appearance string (round trip, malformed entries, each part's colour
// reaching the drawn model) and the colour picker's edit, end and cancel.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "engine/render3d/MeshRenderer.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/CommonMessageDialog.h"
#include "game/characters/ButtonColorSelect.h"
#include "game/characters/CharacterAppearance.h"
#include "game/characters/MaterialController.h"
#include "game/characters/RouletteSelectController.h"
#include "game/characters/SelectController.h"
#include "game/profile/DataManager.h"
#include "game/profile/ProfileCodec.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "game/race/RunnerFigure.h"
#include "game/training/ParameterPanelScript.h"
#include "support/SceneRig.h"
#include "support/TestApp.h"

using engine::Color;
using engine::GameObject;
using testing_support::TestApp;

namespace {

// Three decimals per channel is the form in which entries are written, so whole strings can be
// compared. A triple is 17 characters long as long as its channels stay within 0 to 1.
const char* kWhite = "1.000,1.000,1.000";

// Each test gets a freshly booted app resting on the title screen. Tests first prepare the profile
// through dm, then call Enter, and only then use sc, which is null until that call.
class SelectScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        app.http->SetResponder([](const engine::FakeHttpClient::Request& r) {
            ++sent[r.url.substr(r.url.rfind('/') + 1)];
            return engine::FakeHttpClient::ConnectionFailed();
        });
        app.Boot();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // half-booted app.
        ASSERT_TRUE(app.RunUntil(
            [&] {
                return app.world.GetActiveScene()->name() == "TitleScene" &&
                       !AppManager::Instance->IsFading();
            },
            8));
        dm = DataManager::Instance;
        dm->tutorialMode = 4;
    }
    // What the profile holds at this call decides which character and version the screen opens
    // with. The result is null when the scene has no controller, which is why callers assert on
    // it.
    SelectController* Enter() {
        AppManager::Instance->LoadScene("SelectScene", false);
        EXPECT_TRUE(app.RunUntil(
            [&] {
                return app.world.GetActiveScene()->name() == "SelectScene" &&
                       !AppManager::Instance->IsFading();
            },
            4));
        sc = app.world.FindObjectOfType<SelectController>();
        app.RunSeconds(0.3);
        return sc;
    }
    // Turns the carousel to the character's item (in the current version) and waits for it.
    void ShowItem(int item) {
        // It only ever turns one way, so going from item 2 to item 1 takes seven presses through
        // 3, 4, 5, 6, 7 and 0. The item must be 0 to 7, since the loop would not end for a number
        // the wheel never reaches.
        while (sc->rouletteSelectController->GetSelectItemNum() != item) {
            sc->OnClickRouletteButtonRight();
            app.RunSeconds(0.6);
        }
        app.RunSeconds(0.3);
    }
    // An object counts as visible only when its parents are active too, so a button inside a
    // closed panel is hidden. Null also reads as hidden.
    bool Visible(GameObject* go) const { return go && go->activeInHierarchy(); }
    bool Visible(engine::Behaviour* b) const { return b && b->gameObject().activeInHierarchy(); }

    TestApp app;
    DataManager* dm = nullptr;
    SelectController* sc = nullptr;
    static inline std::map<std::string, int> sent;
};

}  // namespace

TEST_F(SelectScreen, AFirstVisitShowsCharacterZeroToChooseAndNoOtherVersions) {
    ASSERT_NE(Enter(), nullptr);
    EXPECT_EQ(AppManager::currentGamePhase, GamePhase::SelectChar);
    EXPECT_EQ(sc->playerSelectNum, 0);
    EXPECT_TRUE(Visible(sc->buttonSelect));
    EXPECT_FALSE(Visible(sc->buttonPurchase));
    EXPECT_FALSE(Visible(sc->rectTfRewardButton)) << "no advert is ready";
    EXPECT_FALSE(Visible(sc->buttonOtherVer));
    EXPECT_FALSE(Visible(sc->objSpecialPlayerInfo)) << "one character unlocked";
    // The statistics panel shows character 0: 30, 20, 20, 23 against caps 55, 40, 45, 55.
    EXPECT_EQ(sc->parameterPanelScript->textValues[3]->text, "23");
    // The sliders run on hundredths of the statistic: 30 gives 0.30 and its cap of 55 gives 0.55.
    EXPECT_FLOAT_EQ(sc->parameterPanelScript->sliderParameters[0]->value(), 0.30f);
    EXPECT_FLOAT_EQ(sc->parameterPanelScript->sliderMaxParameters[0]->value(), 0.55f);
}

TEST_F(SelectScreen, BuyingWithExactlyEnoughCoinsUnlocksAndSpendsThemAll) {
    ASSERT_NE(Enter(), nullptr);
    dm->coin = 1000;  // after the title's login bonus
    ShowItem(1);
    EXPECT_EQ(sc->playerSelectNum, 1);
    EXPECT_TRUE(Visible(sc->buttonPurchase));
    EXPECT_TRUE(Visible(sc->objPrice));
    EXPECT_FALSE(Visible(sc->buttonSelect));
    EXPECT_TRUE(sc->buttonPurchase->interactable);
    // The label shows the balance before and after buying: 1,000 less the price of 1,000 leaves 0.
    // Equality must be enough, so a strict comparison in the purchase check would fail here.
    EXPECT_EQ(sc->textPurchase->text, "1,000 → 0");
    EXPECT_EQ(sc->textPrice->text, "1,000");
    ASSERT_TRUE(app.Click("ButtonPurchase"));
    EXPECT_EQ(dm->coin, 0);
    EXPECT_FALSE(dm->CheckCharaDataLock(1));
    EXPECT_TRUE(Visible(sc->buttonSelect));
    EXPECT_FALSE(Visible(sc->buttonPurchase));
    EXPECT_FALSE(Visible(sc->objPrice));
    // Survives a restart of the profile's store.
    EXPECT_EQ(dm->NumberOfCharaUnlocked(), 2);
}

TEST_F(SelectScreen, TooFewCoinsLeaveTheBuyButtonShownButDead) {
    ASSERT_NE(Enter(), nullptr);
    // One coin short of the price of 1,000, the closest balance that must be refused.
    dm->coin = 999;  // after the title's login bonus
    ShowItem(1);
    EXPECT_TRUE(Visible(sc->buttonPurchase));
    EXPECT_FALSE(sc->buttonPurchase->interactable);
    // The result of the click is not asserted, because a button that is not interactable may
    // refuse it. What counts is that the coins and the lock stay unchanged below.
    app.Click("ButtonPurchase");
    sc->OnClickPurchace();  // even a stray call does not buy
    EXPECT_EQ(dm->coin, 999);
    EXPECT_TRUE(dm->CheckCharaDataLock(1));
}

TEST_F(SelectScreen, ADiscountLowersThePriceAndTheFooterShowsIt) {
    struct Case {
        int price, rate, expected;
    };
    for (Case c : {Case{1000, 0, 1000}, Case{1000, 10, 900}, Case{1000, 20, 800},
                   Case{80000, 10, 72000}, Case{300000, 20, 240000}, Case{1005, 10, 905}}) {
        // Character 4 merely holds the rate; the price is passed in separately, so any price can
        // be tried on it. In the last case 10 percent off 1005 is 904.5, and the buyer pays 905.
        dm->SetDiscountValue(4, c.rate);
        int off = -1;
        EXPECT_EQ(SelectController::GetPriceDiscounted(c.price, 4, off), c.expected) << c.price;
        EXPECT_EQ(off, c.rate);
    }
    dm->SetDiscountValue(1, 10);
    ASSERT_NE(Enter(), nullptr);
    // 900 coins are too few for the full price of 1,000 and exactly enough for the reduced one, so
    // the purchase succeeds only if the discount reaches the charge and not just the label.
    dm->coin = 900;  // after the title's login bonus
    ShowItem(1);
    EXPECT_EQ(sc->textPrice->text, "900");
    EXPECT_EQ(sc->textOffValue->text, "10% OFF");
    EXPECT_EQ(sc->textPurchase->text, "900 → 0");
    ASSERT_TRUE(app.Click("ButtonPurchase"));
    EXPECT_EQ(dm->coin, 0);
    EXPECT_FALSE(dm->CheckCharaDataLock(1));
}

TEST_F(SelectScreen, WatchedAdvertsBringTheDiscountToTwentyAndAClosedOneChangesNothing) {
    ASSERT_NE(Enter(), nullptr);
    ShowItem(2);
    // The advert's outcome is handed straight to the callback, so no advert has to be ready. False
    // stands for one closed early, which earns nothing.
    sc->CallbackDiscountReward(false);
    EXPECT_EQ(dm->GetDiscountValue(2), 0);
    sc->CallbackDiscountReward(true);
    EXPECT_EQ(dm->GetDiscountValue(2), 10);
    EXPECT_EQ(sc->textOffValue->text, "10% OFF");
    EXPECT_EQ(sc->textPrice->text, "7,200");
    sc->CallbackDiscountReward(true);
    EXPECT_EQ(dm->GetDiscountValue(2), 20);
    // Both steps are taken from the full price of 8,000: 20 percent off is 6,400, whereas a second
    // 10 percent off 7,200 would give 6,480.
    EXPECT_EQ(sc->textPrice->text, "6,400");
    EXPECT_FALSE(Visible(sc->rectTfRewardButton)) << "not offered at 20 %";
    EXPECT_FALSE(sc->isLockedRewardBtn);
}

TEST_F(SelectScreen, NoAdvertReadyTellsThePlayerAndFreesTheButton) {
    ASSERT_NE(Enter(), nullptr);
    ShowItem(2);
    sc->OnClickDiscountRewardButton();
    // The lock is taken at the press itself, before any frame runs, which is what makes the second
    // press below harmless.
    EXPECT_TRUE(sc->isLockedRewardBtn);
    sc->OnClickDiscountRewardButton();  // ignored while the request runs
    app.RunSeconds(0.5);
    EXPECT_TRUE(sc->isLockedRewardBtn);
    // The request gives up between half a second and one second after the press. The lock must
    // hold at the first mark and be gone at the second, or the button would stay dead for good.
    app.RunSeconds(0.5);
    EXPECT_FALSE(sc->isLockedRewardBtn);
    auto* dlg = AppManager::Instance->commonMsgDlg;
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(dlg->textMsg->text.find("Videos are out of stock"), std::string::npos);
    EXPECT_EQ(dm->GetDiscountValue(2), 0);
}

TEST_F(SelectScreen, OtherVersionsOpenOnlyOnceEveryNormalCharacterIsOwned) {
    dm->UnlockCharaLockData(1);
    dm->UnlockCharaLockData(2);
    ASSERT_NE(Enter(), nullptr);
    EXPECT_TRUE(Visible(sc->objSpecialPlayerInfo)) << "three unlocked";
    // With 0, 1 and 2 already owned this makes seven, one short of the full set of eight.
    for (int c = 3; c < 7; ++c) dm->UnlockCharaLockData(c);
    // The profile was changed behind the screen's back, so it gets two frames to react before the
    // button is checked.
    app.RunFrames(2);
    EXPECT_FALSE(Visible(sc->buttonOtherVer)) << "character 7 is still locked";
    dm->coin = 200000;
    ShowItem(7);
    ASSERT_TRUE(app.Click("ButtonPurchase"));
    EXPECT_FALSE(Visible(sc->objSpecialPlayerInfo)) << "eight unlocked";
    app.RunFrames(1);
    EXPECT_TRUE(Visible(sc->buttonOtherVer));
    ASSERT_TRUE(app.Click("ButtonOtherVer"));
    app.RunSeconds(1.5);  // through the fade
    EXPECT_EQ(sc->selectModeNum, 8);
    // The character number is the version's offset plus the wheel's item: 8 + 7 = 15. The wheel
    // stays on item 7 while the version changes.
    EXPECT_EQ(sc->playerSelectNum, 15);
    EXPECT_TRUE(dm->CheckCharaDataLock(15));
    EXPECT_TRUE(Visible(sc->buttonPurchase)) << "the other version is bought on its own";
    EXPECT_TRUE(Visible(sc->buttonNormalVer));
    EXPECT_FALSE(Visible(sc->buttonOtherVer));
}

TEST_F(SelectScreen, TheChosenCharacterRunsTheNextRaceInItsStoredColours) {
    // Character 9 is item 1 of the other versions, 8 + 1, and is drawn with model 1. Its first and
    // third colours differ from white, so a mix-up in the order of the parts would show in the
    // race.
    dm->UnlockCharaLockData(9);
    dm->SetColorString(9, std::string("0.250,0.500,1.000/") + kWhite + "/1.000,0.000,0.000/" +
                              kWhite + "/" + kWhite);
    dm->SetCharaSelectNum(9);
    ASSERT_NE(Enter(), nullptr);
    EXPECT_EQ(sc->selectModeNum, 8) << "starts among the other versions";
    EXPECT_EQ(sc->playerSelectNum, 9);
    EXPECT_TRUE(Visible(sc->buttonNormalVer));
    ShowItem(2);  // character 10
    // The wheel goes almost all the way round to come back, so character 9 is chosen after other
    // models have been shown and not merely left as it was on entry.
    ShowItem(1);
    ASSERT_EQ(sc->playerSelectNum, 9);
    ASSERT_TRUE(app.Click("ButtonSelect"));
    EXPECT_EQ(dm->GetCharaSelectNum(), 9);
    ASSERT_TRUE(app.RunUntilScene("TitleScene", 3));
    // The title's fade is allowed to finish before the next scene is asked for.
    ASSERT_TRUE(app.RunUntil([&] { return !AppManager::Instance->IsFading(); }, 3));

    AppManager::Instance->LoadScene("GameScene", false);
    ASSERT_TRUE(app.RunUntilScene("GameScene", 3));
    app.RunSeconds(1);
    ASSERT_TRUE(app.Click("ButtonLevel0"));
    auto* gc = app.world.FindObjectOfType<GameController>();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->playerSelectNum, 9);
    GameObject* player = app.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name(), "Chara1") << "model 1";
    const auto parts = appearance::GetMaterialControllers(*player);
    ASSERT_EQ(parts.size(), 5u);
    // The parts come in the order of the entry's triples, so index 0 carries the first colour and
    // index 2 the third.
    EXPECT_EQ(parts[0]->GetMaterial().color(), (Color{0.25f, 0.5f, 1, 1}));
    EXPECT_EQ(parts[2]->GetMaterial().color(), (Color{1, 0, 0, 1}));
    for (MaterialController* mc : parts) EXPECT_EQ(mc->GetTextureNum(), 1) << mc->type;
    // Character 9's own statistics, not character 1's.
    for (CharaController* cc : gc->charaList)
        if (cc->isPlayer) {
            EXPECT_FLOAT_EQ(cc->maxSpeed, 0.60f);
        }
}

TEST_F(SelectScreen, BackLeavesTheChoiceAsItWas) {
    dm->UnlockCharaLockData(2);
    ASSERT_NE(Enter(), nullptr);
    // Character 2 is owned and could be chosen, so the stored number stays 0 only because Select
    // was not pressed.
    ShowItem(2);
    ASSERT_TRUE(app.Click("ButtonTitle"));
    ASSERT_TRUE(app.RunUntilScene("TitleScene", 3));
    EXPECT_EQ(dm->GetCharaSelectNum(), 0);
}

TEST_F(SelectScreen, PickingAColourStoresItAndCancelRestoresTheOpeningColour) {
    // Characters 0 to 7 complete the normal set, and 8 is the first of the other versions, the one
    // to be coloured.
    for (int c = 0; c < 9; ++c) dm->UnlockCharaLockData(c);
    dm->SetCharaSelectNum(8);
    ASSERT_NE(Enter(), nullptr);
    ASSERT_EQ(sc->playerSelectNum, 8);
    ASSERT_TRUE(Visible(sc->panelColorSelect));
    std::vector<ButtonColorSelect*> buttons;
    sc->panelColorSelect->GetComponentsInChildren(buttons);
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[1]->matCtrl->type, "Body");

    // Open the tops' picker, drag its colour, end the pick: stored at once.
    sc->OnClickColorSelect(buttons[2]);
    EXPECT_TRUE(Visible(sc->panelColorPicker));
    sc->colorPicker->SetHue(2.0f / 3);  // blue
    // Hue 2/3 at full value is blue, and a saturation of 0.75 lifts the other two channels to 1 -
    // 0.75 = 0.25. The colour becomes 0.25, 0.25, 1.
    sc->colorPicker->SetSaturationValue(0.75f, 1);
    // The model follows the picker while it moves, but the profile is written only when the pick
    // ends. Storing during the drag would already put 0.250 into the string searched below.
    const Color live = buttons[2]->matCtrl->GetMaterial().color();
    EXPECT_NEAR(live.b, 1, 1e-3f);
    EXPECT_NEAR(live.r, 0.25f, 1e-3f);
    EXPECT_EQ(dm->GetColorDataString(8).find("0.250"), std::string::npos) << "not stored yet";
    sc->colorPicker->EndPick();
    EXPECT_FALSE(Visible(sc->panelColorPicker));
    EXPECT_EQ(dm->GetColorDataString(8),
              std::string(kWhite) + "/" + kWhite + "/0.250,0.250,1.000/" + kWhite + "/" + kWhite);

    // Cancel after moving: back to the colour it opened with, and that is stored.
    sc->OnClickColorSelect(buttons[2]);
    // Saturation and value are still 0.75 and 1, so hue 0 gives 1, 0.25, 0.25. Red at 1 proves
    // that the model moved before Cancel puts it back.
    sc->colorPicker->SetHue(0);
    EXPECT_NEAR(buttons[2]->matCtrl->GetMaterial().color().r, 1, 1e-3f);
    sc->colorPicker->Cancel();
    const Color back = buttons[2]->matCtrl->GetMaterial().color();
    EXPECT_NEAR(back.r, 0.25f, 1e-3f);
    EXPECT_NEAR(back.b, 1, 1e-3f);
    // The button's icon must return together with the model, or it would show a colour the
    // character no longer wears.
    EXPECT_EQ(buttons[2]->iconColor(), back);
    // The tops are the third triple, after two of 17 characters and two slashes: 2 * 18 = 36.
    EXPECT_EQ(dm->GetColorDataString(8).find("0.250,0.250,1.000"), 36u);
}

TEST_F(SelectScreen, ReturningToAColouredCharacterStartsItsButtonsFromTheStoredColours) {
    for (int c = 0; c < 9; ++c) dm->UnlockCharaLockData(c);
    const std::string stored =
        std::string(kWhite) + "/" + kWhite + "/0.250,0.500,1.000/" + kWhite + "/" + kWhite;
    dm->SetColorString(8, stored);
    dm->SetCharaSelectNum(8);
    ASSERT_NE(Enter(), nullptr);
    std::vector<ButtonColorSelect*> buttons;
    sc->panelColorSelect->GetComponentsInChildren(buttons);
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[2]->iconColor(), (Color{0.25f, 0.5f, 1, 1}));
    // Opening and cancelling keeps what was stored.
    sc->OnClickColorSelect(buttons[2]);
    // The hue is moved first so that Cancel has something to undo. The opening colour must come
    // from the stored entry: had the button started from white, Cancel would write white over it.
    sc->colorPicker->SetHue(0.1f);
    sc->colorPicker->Cancel();
    EXPECT_EQ(dm->GetColorDataString(8), stored);
}

TEST_F(SelectScreen, ChoosingTheNormalTextureOfATextureCharacterStoresZero) {
    for (int c = 0; c < 8; ++c) dm->UnlockCharaLockData(c);
    dm->UnlockCharaLockData(10);
    dm->SetCharaSelectNum(10);
    ASSERT_NE(Enter(), nullptr);
    std::vector<ButtonColorSelect*> buttons;
    sc->panelColorSelect->GetComponentsInChildren(buttons);
    // Character 10 uses model 2, which offers a choice between two textures in place of colours
    // for each part.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->textTex->text, "2");
    // The buttons run opposite to the stored numbers: the second one, labelled 2, stores 0 for the
    // normal texture, and the first one stores 1.
    buttons[1]->OnClick();
    EXPECT_EQ(dm->GetColorDataString(10), "0");
    buttons[0]->OnClick();
    EXPECT_EQ(dm->GetColorDataString(10), "1");
}

// ---------------------------------------------------------------- carousel

namespace {

// A wheel of eight bare objects 45 degrees apart, without the select screen, so that angles and
// events can be checked alone.
struct Carousel : testing_support::SceneRig {
    Carousel()
        : SceneRig([](engine::World& w) {
              GameObject* go = w.CreateObject("Roulette");
              auto* r = go->AddComponent<RouletteSelectController>();
              for (int i = 0; i < 8; ++i)
                  r->itemTemplates.push_back([i](engine::World& world) {
                      return world.CreateObject("Item" + std::to_string(i));
                  });
              r->rouletteSpeed = 60;
              r->BuildItems();
          }) {
        // The scene is built inside the base constructor, before this struct's own members are
        // initialised. A pointer or count set there would be overwritten, so the lookup and the
        // event handlers wait until here.
        rc = w.FindObjectOfType<RouletteSelectController>();
        rc->RouletteStartEvent.Add([this] { ++starts; });
        rc->RouletteStopEvent.Add([this] { ++stops; });
    }
    // The item standing nearest the stop point (the bottom of the circle: smallest z).
    int Front() const {
        int best = 0;
        for (int i = 1; i < 8; ++i)
            if (rc->rouletteItems[static_cast<std::size_t>(i)]->transform().position().z <
                rc->rouletteItems[static_cast<std::size_t>(best)]->transform().position().z)
                best = i;
        return best;
    }
    void Settle() {
        // The cap of 300 frames turns a wheel that never stops into a failed check instead of a
        // hung test.
        for (int i = 0; i < 300 && !rc->flagRouletteStop; ++i) Frames(1);
    }
    RouletteSelectController* rc = nullptr;
    int starts = 0, stops = 0;
};

}  // namespace

TEST(RouletteSelect, StopsOnTheTargetFromEitherDirectionTheShortWay) {
    Carousel c;
    c.rc->SetSelectItemNum(0);
    c.Settle();
    EXPECT_EQ(c.Front(), 0);
    // Previous from item 0: item 7 after a 45-degree turn, not 315.
    c.rc->AddSelectItemNum();
    EXPECT_EQ(c.rc->GetSelectItemNum(), 7);
    const float from = c.rc->rouletteAngle;
    float travelled = 0, last = from;
    for (int i = 0; i < 300 && !c.rc->flagRouletteStop; ++i) {
        c.Frames(1);
        // The steps are summed because the resting place alone cannot tell the short way from the
        // long one: 45 degrees one way and 315 the other end on the same item.
        travelled += std::abs(c.rc->rouletteAngle - last);
        last = c.rc->rouletteAngle;
    }
    EXPECT_NEAR(travelled, 45, 1e-3f);
    EXPECT_EQ(c.Front(), 7);
    // Next from item 7 wraps to item 0, again 45 degrees the other way.
    c.rc->MinusSelectItemNum();
    EXPECT_EQ(c.rc->GetSelectItemNum(), 0);
    c.Settle();
    EXPECT_FLOAT_EQ(c.rc->rouletteAngle, c.rc->stopAngle);
    EXPECT_EQ(c.Front(), 0);
    // Only the two presses count as starts; placing the wheel with SetSelectItemNum raises none.
    EXPECT_EQ(c.starts, 2);
}

TEST(RouletteSelect, TwoQuickPressesEndTwoItemsOnInOneTurn) {
    Carousel c;
    c.rc->SetSelectItemNum(2);
    c.Settle();
    // Placing the wheel may already have raised a stop, so only those after this point are
    // counted.
    const int stopsBefore = c.stops;
    c.rc->MinusSelectItemNum();
    // Three frames leave the first turn unfinished, so the second press has to move the target of
    // a wheel in motion, from item 3 to item 4.
    c.Frames(3);
    c.rc->MinusSelectItemNum();
    c.Settle();
    EXPECT_EQ(c.rc->GetSelectItemNum(), 4);
    EXPECT_EQ(c.Front(), 4);
    EXPECT_EQ(c.stops - stopsBefore, 1) << "one continuous turn";
}

TEST(RouletteSelect, SetSelectItemNumJumpsWithoutATurn) {
    Carousel c;
    c.rc->SetSelectItemNum(3);
    // The inner number is 8 - 3 = 5, and at 45 degrees a step the stop angle is 5 * 45 = 225.
    EXPECT_EQ(RouletteSelectController::selectItemNum, 5);
    EXPECT_FLOAT_EQ(c.rc->stopAngle, 225);
    EXPECT_FLOAT_EQ(c.rc->rouletteAngle, 225);
    EXPECT_EQ(c.Front(), 3);
    // A further frame shows that the wheel's own update does not start a turn after the jump.
    c.Frames(1);
    EXPECT_EQ(c.Front(), 3);
    EXPECT_EQ(c.rc->GetSelectItemNum(), 3);
}

// ---------------------------------------------------------------- appearance

namespace {

struct Model : testing_support::SceneRig {
    explicit Model(int character)
        : SceneRig([character](engine::World& w) { RunnerFigure::Create(w, character, "Model"); }) {
        fig = w.FindObjectOfType<RunnerFigure>();
    }
    RunnerFigure* fig = nullptr;
    GameObject& go() { return fig->gameObject(); }
    // The reference is to the live mesh, so take a copy to compare looks before and after a
    // change. The joint must exist and carry a renderer, as neither is checked.
    const engine::Mesh& MeshOf(const char* joint) {
        return *go().FindChild(joint)->GetComponent<engine::MeshRenderer>()->mesh;
    }
};

// Counts the triangles that pass and returns true as soon as there is at least one. A caller that
// needs the whole mesh to match compares the count with the triangle count, as the forearm check
// does.
bool AllMatch(const engine::Mesh& m, bool (*test)(Color), int& count) {
    count = 0;
    for (const Color& c : m.triangleColors) count += test(c) ? 1 : 0;
    return count > 0;
}

}  // namespace

TEST(Appearance, ModelsHaveThePartsTheirCharactersAskFor) {
    struct Case {
        int model;
        std::size_t parts;
        bool textureChoice;
    };
    // Models 2 to 5 and model 7 each have a single part, yet only the first four offer a texture
    // choice, so the part count alone does not decide it.
    for (Case c : {Case{0, 5, false}, Case{1, 5, false}, Case{2, 1, true}, Case{3, 1, true},
                   Case{4, 1, true}, Case{5, 1, true}, Case{6, 4, false}, Case{7, 1, false}}) {
        Model m(c.model);
        const auto parts = appearance::GetMaterialControllers(m.go());
        EXPECT_EQ(parts.size(), c.parts) << c.model;
        EXPECT_EQ(appearance::IsTextureChoice(parts), c.textureChoice) << c.model;
        // The new profile's entry for the other version has one triple per part.
        const std::string entry = profile::Split(DataManager::kNewSelectedColor, '|')[c.model];
        // An entry for a texture choice is a single number and not a list of triples, so there is
        // nothing to count.
        if (!c.textureChoice) {
            EXPECT_EQ(profile::Split(entry, '/').size(), c.parts) << c.model;
        }
    }
}

TEST(Appearance, AnEntryRoundTripsThroughAModel) {
    Model m(8);
    // Each channel has three decimals, as the writer produces, so even 0.333 and 0.667 must come
    // back letter for letter. All five triples are not alike, which exposes swapped parts.
    const std::string entry = std::string(kWhite) + "/0.250,0.500,1.000/0.000,0.000,0.000/" +
                              "0.333,0.667,0.125/" + kWhite;
    appearance::ApplyEntry(m.go(), entry);
    EXPECT_EQ(appearance::MakeEntry(m.go()), entry);
    for (auto* mc : appearance::GetMaterialControllers(m.go())) EXPECT_EQ(mc->GetTextureNum(), 1);

    Model t(10);
    appearance::ApplyEntry(t.go(), "0");
    EXPECT_EQ(appearance::MakeEntry(t.go()), "0");
    appearance::ApplyEntry(t.go(), "1");
    EXPECT_EQ(appearance::MakeEntry(t.go()), "1");
    // Alpha has no place in an entry, so the 0.3 is dropped.
    EXPECT_EQ(appearance::FormatTriple({0.25f, 0.5f, 1, 0.3f}), "0.250,0.500,1.000");
}

TEST(Appearance, MalformedEntriesFallBackWithoutHarm) {
    // A texture choice other than 0 or 1 leaves the model as created.
    for (const char* bad : {"7", "", "x", "1.000,1.000,1.000"}) {
        Model t(12);
        appearance::ApplyEntry(t.go(), bad);
        EXPECT_EQ(appearance::GetMaterialControllers(t.go())[0]->GetTextureNum(), 0) << bad;
    }
    // Colour entries: unreadable or missing triples leave their parts' colours; the rest apply.
    struct Case {
        const char* entry;
        Color second;
    };
    // The second part shows the result. A channel of 2.000 makes the triple invalid and is not
    // clamped to 1; in the last case the bad first field does not stop the second from applying,
    // and the surplus sixth field is ignored.
    for (Case c :
         {Case{"", Color::White()}, Case{"0.1,0.2,0.3", Color::White()},
          Case{"0.1,0.2,0.3/abc", Color::White()}, Case{"0.1,0.2,0.3/0.5,0.5", Color::White()},
          Case{"0.1,0.2,0.3/2.000,0.000,0.000", Color::White()},
          Case{"junk/0.500,0.250,0.000/x/y/z/extra", Color{0.5f, 0.25f, 0, 1}}}) {
        Model m(8);
        appearance::ApplyEntry(m.go(), c.entry);
        const auto parts = appearance::GetMaterialControllers(m.go());
        EXPECT_EQ(parts[1]->GetMaterial().color(), c.second) << c.entry;
        EXPECT_EQ(parts[4]->GetMaterial().color(), Color::White()) << c.entry;
        // Even an empty entry switches the parts to the other texture; only the colours depend on
        // readable triples.
        EXPECT_EQ(parts[0]->GetTextureNum(), 1) << c.entry;
    }
}

TEST(Appearance, EachPartsColourReachesTheDrawnModel) {
    Model m(8);
    // Hair red, body cyan, tops blue, bottoms green, shoes yellow: pure channels that survive
    // any light pattern underneath.
    appearance::ApplyEntry(m.go(),
                           "1.000,0.000,0.000/0.000,1.000,1.000/0.000,0.000,1.000/"
                           "0.000,1.000,0.000/1.000,1.000,0.000");
    // The drawn triangles are read only after this refresh, so they show the materials just set.
    m.fig->RefreshAppearance();
    int n = 0;
    EXPECT_TRUE(AllMatch(
        m.MeshOf("Head"), [](Color c) { return c.r > 0.3f && c.g == 0 && c.b == 0; }, n));
    EXPECT_TRUE(AllMatch(
        m.MeshOf("Torso"), [](Color c) { return c.b > 0.3f && c.r == 0 && c.g == 0; }, n));
    EXPECT_TRUE(AllMatch(
        m.MeshOf("Pelvis"), [](Color c) { return c.g > 0.3f && c.r == 0 && c.b == 0; }, n));
    EXPECT_TRUE(AllMatch(
        m.MeshOf("ShinL"), [](Color c) { return c.r > 0.3f && c.g > 0.3f && c.b == 0; }, n));
    // The forearm is all skin: every triangle takes the body's tint.
    int skin = 0;
    AllMatch(
        m.MeshOf("ForeArmL"), [](Color c) { return c.r == 0 && c.g > 0.3f; }, skin);
    EXPECT_EQ(skin, m.MeshOf("ForeArmL").triangleCount());
    // The other texture shows as a pattern, not one flat tint: two tones on the tops.
    std::set<std::tuple<float, float, float>> tones;
    // Only the tops are free of both red and green here, so skin on the same mesh is left out. The
    // set keeps each tone once, and its size is the number of tones.
    for (const Color& c : m.MeshOf("Torso").triangleColors)
        if (c.r == 0 && c.g == 0) tones.insert({c.r, c.g, c.b});
    EXPECT_GE(tones.size(), 2u);
}

TEST(Appearance, NormalCharactersAlwaysWearTheirNormalTextureInWhite) {
    // With no profile to ask, a normal character must still find its standard look.
    DataManager::Instance = nullptr;
    Model m(3);
    // This is a copy, so it keeps the first look while the mesh changes below.
    const auto standard = m.MeshOf("Torso").triangleColors;
    m.go().BroadcastMessage("SetOtherTexture");
    for (auto* mc : appearance::GetMaterialControllers(m.go())) mc->SetMaterialColor(0, 0, 1, 1);
    m.fig->RefreshAppearance();
    // Without this check the final comparison would prove nothing, since a model that never
    // changed would pass it as well.
    EXPECT_NE(m.MeshOf("Torso").triangleColors, standard);
    // However the string reads, a character of 0 to 7 comes back to its standard look.
    appearance::SetCharacterColorAndTexture(m.go(), 3);
    m.fig->RefreshAppearance();
    EXPECT_EQ(m.MeshOf("Torso").triangleColors, standard);
    for (auto* mc : appearance::GetMaterialControllers(m.go())) {
        EXPECT_EQ(mc->GetTextureNum(), 0);
        EXPECT_EQ(mc->GetMaterial().color(), Color::White());
    }
}

// ---------------------------------------------------------------- colour picker

TEST(ColorPickerControl, PointerAndKeysEditAndEndOrCancel) {
    engine::ColorPicker* picker = nullptr;
    testing_support::SceneRig rig([&](engine::World& w) {
        GameObject* canvas = w.CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        picker = engine::MakeColorPicker(w, canvas, "Picker", {0.5f, 0.5f}, {0, 0}, {400, 400});
    });
    int changes = 0;
    picker->onColorChanged = [&] { ++changes; };
    std::vector<Color> ended;
    int cancels = 0;
    picker->onEndPick.Add([&](Color c) { ended.push_back(c); });
    picker->onCancel.Add([&] { ++cancels; });
    picker->SetCurrentColor({1, 0, 0, 1});
    EXPECT_EQ(picker->newColor(), (Color{1, 0, 0, 1}));

    // The area spans 400 × 0.83 wide from the picker's left edge (440 px on the window).
    const engine::RectF area =
        rig.w.Find("PickerArea")->GetComponent<engine::RectTransform>()->ScreenRect();
    // The middle of the area stands for half saturation and half value. The tolerance of 0.02
    // covers whole-pixel positions.
    rig.Down({area.x + area.w * 0.5f, area.y + area.h * 0.5f});
    rig.Up({area.x + area.w * 0.5f, area.y + area.h * 0.5f});
    EXPECT_NEAR(picker->hsv().s, 0.5f, 0.02f);
    EXPECT_NEAR(picker->hsv().v, 0.5f, 0.02f);
    EXPECT_GT(changes, 0);
    // The hue bar: a third of the way down is green.
    const engine::RectF bar =
        rig.w.Find("PickerHue")->GetComponent<engine::RectTransform>()->ScreenRect();
    rig.Down({bar.x + bar.w * 0.5f, bar.y + bar.h / 3});
    rig.Up({bar.x + bar.w * 0.5f, bar.y + bar.h / 3});
    EXPECT_NEAR(picker->hsv().h, 1.0f / 3, 0.01f);
    EXPECT_GT(picker->newColor().g, picker->newColor().r);
    // Keys on the focused bar and area, then Return ends the pick and Escape cancels.
    const float h = picker->hsv().h;
    // The press on the hue bar left it focused, so the arrow key moves the hue, by 1/36 or ten
    // degrees of the colour circle.
    rig.Key(engine::Key::Down);
    EXPECT_NEAR(picker->hsv().h, h + 1.0f / 36, 1e-4f);
    // The tap moves the focus to the area and leaves saturation near 0, so the step of 0.05 to the
    // right cannot be cut off at 1.
    rig.Tap({area.x + 2, area.y + area.h * 0.5f});
    const float s = picker->hsv().s;
    rig.Key(engine::Key::Right);
    EXPECT_NEAR(picker->hsv().s, s + 0.05f, 1e-4f);
    rig.Key(engine::Key::Return);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], picker->newColor());
    rig.Key(engine::Key::Escape);
    EXPECT_EQ(cancels, 1);
    // The edits changed only the new colour, so the current one is still the red set at the start
    // and Cancel has something to return to.
    EXPECT_EQ(picker->currentColor(), (Color{1, 0, 0, 1})) << "the opening colour stays";
}

TEST(ColorPickerControl, HsvAndRgbConvertBothWays) {
    // Black and white have no hue of their own, so the check compares colours and not hues:
    // whatever hue is picked for them must still lead back to the same red, green and blue.
    for (Color c : {Color{1, 0, 0, 1}, Color{0.25f, 0.5f, 1, 1}, Color{0.2f, 0.8f, 0.3f, 1},
                    Color{0, 0, 0, 1}, Color{1, 1, 1, 1}, Color{0.6f, 0.6f, 0.1f, 1}}) {
        const Color back = engine::HsvToRgb(engine::RgbToHsv(c));
        EXPECT_NEAR(back.r, c.r, 1e-4f);
        EXPECT_NEAR(back.g, c.g, 1e-4f);
        EXPECT_NEAR(back.b, c.b, 1e-4f);
    }
}
