/*
 * Places the models on a circle and turns it until the chosen one stands at the stop point.
 * BuildItems has to run first, since it fills the items and their base angles. AddSelectItemNum
 * and MinusSelectItemNum only set a target angle, a direction and the moving flag; Update then
 * turns the circle frame by frame and raises the stop event on arrival. SetSelectItemNum skips the
 * turn and places the items at once.
 */
#include "game/characters/RouletteSelectController.h"

#include <cmath>

#include "engine/World.h"

using engine::Vec3;

int RouletteSelectController::selectItemNum = 0;

int RouletteSelectController::StopPointAngle(RouletteStopPoint p) {
    switch (p) {
        case RouletteStopPoint::Top:
            return 90;
        case RouletteStopPoint::Bottom:
            return -90;
        case RouletteStopPoint::Left:
            return 180;
        case RouletteStopPoint::Right:
            return 0;
    }
    return 0;
}

void RouletteSelectController::BuildItems() {
    engine::World& w = world();
    for (std::size_t i = gameObject().ChildCount(); i-- > 0;) {
        gameObject().GetChild(i)->SetActive(false);
        w.Destroy(gameObject().GetChild(i));
    }
    rouletteItemCount = static_cast<int>(itemTemplates.size());
    rouletteItems.assign(itemTemplates.size(), nullptr);
    angles.assign(itemTemplates.size(), 0);
    for (int i = 0; i < rouletteItemCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        engine::GameObject* item = itemTemplates[k](w);
        item->SetParent(&gameObject(), false);
        angles[k] = static_cast<float>(i) * 360.0f / static_cast<float>(rouletteItemCount);
        item->transform().SetPosition(CirclePosition(angles[k]));
        item->transform().Rotate({0, 180, 0});
        rouletteItems[k] = item;
    }
    stopPoint = StopPointAngle(myStopPoint);
    // The static position may come from a carousel with more items, and one out of range would
    // index past the end of angles.
    if (selectItemNum >= rouletteItemCount) selectItemNum = 0;
}

Vec3 RouletteSelectController::CirclePosition(float a) const {
    const Vec3 c = transform().position();
    const float r = rouletteRound, rad = a * engine::kDeg2Rad;
    if (GetMyStateIsXY()) return {c.x + r * std::cos(rad), c.y + r * std::sin(rad), c.z};
    return {c.x + r * std::cos(rad), c.y, c.z + r * std::sin(rad)};
}

void RouletteSelectController::Start() {
    if (rouletteItemCount == 0) return;
    stopAngle = rouletteAngle = angles[static_cast<std::size_t>(selectItemNum)];
}

void RouletteSelectController::SetSelectItemNum(int n) {
    if (rouletteItemCount == 0) return;
    const int N = rouletteItemCount;
    // The double modulo also takes negative numbers: of 8 items, -1 becomes 7. Item 2 is stored as
    // position 6, whose 270 degrees plus the item's own 90 make a full turn, leaving it at the
    // stop point.
    n = ((n % N) + N) % N;
    selectItemNum = n == 0 ? 0 : N - n;
    stopAngle = rouletteAngle = angles[static_cast<std::size_t>(selectItemNum)];
    // The item stands at the stop point at once, also when the circle is already at rest.
    PlaceItems();
}

int RouletteSelectController::GetSelectItemNum() const {
    return selectItemNum == 0 ? 0 : rouletteItemCount - selectItemNum;
}

void RouletteSelectController::AddSelectItemNum() {
    if (rouletteItemCount == 0) return;
    ++selectItemNum;
    flagRouletteMoveRight = false;
    flagRouletteStop = false;
    if (selectItemNum > rouletteItemCount - 1) {
        // Wrapping round: the turn goes on the short way.
        selectItemNum = 0;
        // From position 7 of 8 to 0, the angle 315 becomes -45 and rises to 0. Unshifted, it would
        // already be past the target and the circle would jump.
        rouletteAngle -= 360;
    }
    stopAngle = angles[static_cast<std::size_t>(selectItemNum)];
    RouletteStartEvent.Raise();
}

void RouletteSelectController::MinusSelectItemNum() {
    if (rouletteItemCount == 0) return;
    --selectItemNum;
    flagRouletteMoveRight = true;
    flagRouletteStop = false;
    if (selectItemNum < 0) {
        selectItemNum = rouletteItemCount - 1;
        rouletteAngle += 360;
    }
    stopAngle = angles[static_cast<std::size_t>(selectItemNum)];
    RouletteStartEvent.Raise();
}

void RouletteSelectController::Update() {
    if (flagRouletteStop || rouletteItemCount == 0) return;
    // The default speed of 60 gives 180 degrees per second, so one step among 8 items takes a
    // quarter of a second.
    const float s = world().time().deltaTime * 3 * rouletteSpeed;
    bool reached = false;
    if (flagRouletteMoveRight) {
        rouletteAngle -= s;
        if (rouletteAngle <= stopAngle) reached = true;
    } else {
        rouletteAngle += s;
        if (rouletteAngle >= stopAngle) reached = true;
    }
    if (reached) rouletteAngle = stopAngle;
    PlaceItems();
    if (reached) {
        // Set before the event is raised, so that a listener starting another turn does not have
        // its cleared flag overwritten.
        flagRouletteStop = true;
        RouletteStopEvent.Raise();
    }
}

void RouletteSelectController::PlaceItems() {
    for (std::size_t i = 0; i < rouletteItems.size(); ++i)
        rouletteItems[i]->transform().SetPosition(
            CirclePosition(angles[i] + rouletteAngle + static_cast<float>(stopPoint)));
}
