#pragma once
// The select screen's carousel: the character models stand on a circle that turns so the chosen
// one stands at a fixed stop point. Each arrow press turns it by one item at a set angular
// speed, ending exactly on the target angle, with a start and a stop event around each turn.
// Circle position p and the item n at the stop point convert by n = (N - p) mod N.
#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"

enum class RouletteState { XY = 0, XZ = 1 };
enum class RouletteStopPoint { Top = 0, Bottom = 1, Left = 2, Right = 3 };

class RouletteSelectController : public engine::Behaviour {
  public:
    using ItemTemplate = std::function<engine::GameObject*(engine::World&)>;

    // Layout values.
    RouletteState myState = RouletteState::XZ;
    RouletteStopPoint myStopPoint = RouletteStopPoint::Bottom;
    float rouletteSpeed = 60;
    float rouletteRound = 2.5f;
    std::vector<ItemTemplate> itemTemplates;
    engine::Event<> RouletteStartEvent;
    engine::Event<> RouletteStopEvent;

    // Run-time.
    int rouletteItemCount = 0;
    std::vector<engine::GameObject*> rouletteItems;
    std::vector<float> angles;
    int stopPoint = 0;
    float rouletteAngle = 0;
    float stopAngle = 0;
    bool flagRouletteStop = false;
    bool flagRouletteMoveRight = false;
    // Circle position p, kept for the whole run (the select screen sets it at its start).
    static int selectItemNum;

    void SetSelectItemNum(int n);
    int GetSelectItemNum() const;
    void AddSelectItemNum();
    void MinusSelectItemNum();
    const std::vector<engine::GameObject*>& GetRouletteItems() const { return rouletteItems; }
    bool GetMyStateIsXY() const { return myState == RouletteState::XY; }

    // Builds the items from the templates (what the carousel does when its object is made;
    // the scene builder calls it once the templates are set).
    void BuildItems();
    static int StopPointAngle(RouletteStopPoint p);

  protected:
    void Start() override;
    void Update() override;

  private:
    engine::Vec3 CirclePosition(float angleDegrees) const;
    void PlaceItems();
};
