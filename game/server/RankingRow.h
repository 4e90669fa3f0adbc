#pragma once
// One row of the ranking list: rank, name and score in one colour (the player's row stands out).
#include <string>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Text;
}

class RankingRow : public engine::Behaviour {
  public:
    // Scene values.
    engine::Text* textRank = nullptr;
    engine::Text* textPlayerName = nullptr;
    engine::Text* textScore = nullptr;
    // Shown beside the time when a race replay verified it.
    engine::GameObject* objVerified = nullptr;

    // Run-time.
    int rank = 0;
    std::string playerName;
    int score = 0;
    bool isTime = true;
    engine::Color colorText = engine::Color::Black();
    bool isStarted = false;
    bool verified = false;

    void SetValues(int rank, const std::string& playerName, int score, bool isTime,
                   engine::Color colorText);

    void SetVerified(bool v);

  protected:
    void Start() override;

  private:
    void DrawRow();
};
