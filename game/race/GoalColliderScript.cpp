/*
 * Gives each arriving runner the current place number and then raises it, for offline and
 * networked runners alike.
 */
#include "game/race/GoalColliderScript.h"

#include "game/race/CharaController.h"
#include "game/race/GoalTarget.h"

void GoalColliderScript::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& go = other.gameObject();
    // Objects without Chara in their name use up no place.
    if (go.name().find("Chara") == std::string::npos) return;
    if (auto* cc = go.GetComponent<CharaController>()) {
        cc->Goal(resultNum);
        Log(go.name() + " is Goal !!  :" + std::to_string(resultNum));
    } else if (auto* net = go.GetComponent<GoalTarget>()) {
        net->Goal(resultNum);  // the networked runner of the online race
    }
    resultNum += 1;
}
