#pragma once
// Our consent form: what the data is used for (the ten TCF purposes), accept all, reject all,
// and a page to choose purpose by purpose. Its choice is written as TCF values into the consent
// store, then the consent manager hears that the form was dismissed.
#include <array>

#include "engine/Behaviour.h"
#include "game/ads/TcfConsent.h"

namespace engine {
class Text;
}
class UmpManager;

class ConsentForm : public engine::Behaviour {
  public:
    static ConsentForm* Build(engine::World& w, engine::GameObject* parent, UmpManager* owner);
    void Open();
    bool isOpen() const;
    void OnClickAccept();
    void OnClickReject();
    void OnClickManage();
    void OnClickPurpose(int purpose);  // 1..10
    void OnClickSave();

    // Set by Build.
    UmpManager* owner = nullptr;
    engine::GameObject* mainPage = nullptr;
    engine::GameObject* managePage = nullptr;
    std::array<engine::Text*, tcf::kPurposes> purposeLabels{};

  private:
    void Decide(const tcf::ConsentChoice& c);
    void RedrawPurposes();
    std::array<bool, tcf::kPurposes> chosen_{};
};
