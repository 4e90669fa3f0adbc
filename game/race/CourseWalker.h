#pragma once
// Moves its object along a course path at a set speed, one fixed step at a time: straight legs
// in a constant direction, arcs on a true circle round their centre, a smoothed turn towards the
// heading; optionally looping. It keeps the path length to the goal waypoint and how much of it
// is still to go. It runs only while enabled.
#include <vector>

#include "engine/Behaviour.h"

class CoursePointScript;

class CourseWalker : public engine::Behaviour {
  public:
    std::vector<engine::Transform*> pathpoint;
    float speed = 0;
    float rotationLerpSpeed = 0;
    bool isLoop = false;
    bool replayFlag = false;  // true: the walker does not move
    bool isStop = false;

    int PathPointNum = 0;
    engine::Vec3 PassPos{};
    engine::Vec3 NextPos{};
    bool isCurve = false;
    float Kakusokudo = 0;  // angle travelled on the current arc, radians, signed
    engine::Vec3 originPosition{};
    float minDeg = 0, maxDeg = 0;
    float radius = 0;
    float radian = 0;  // the arc's entry angle
    bool isClockwise = false;
    float arriavalDistance = 0.5f;
    engine::Quat targetRotation{};
    engine::Vec3 prePosition{};
    bool passing = false;
    float distanceStart2Goal = 0;
    float distancePlayer2Goal = 0;
    bool goalFlag = false;
    engine::Transform* myTransform = nullptr;

    void SetPathPointList(std::vector<engine::Transform*> points) { pathpoint = std::move(points); }
    void Init(int startPointNum);
    void Stop() { isStop = true; }
    void ResetCurvePara() {
        isCurve = false;
        Kakusokudo = 0;
    }
    bool IsPathPointSet() const { return !pathpoint.empty(); }
    bool GetGoalFlag() const { return goalFlag; }
    float GetDistancePlayer2Goal() const { return distancePlayer2Goal; }
    static CoursePointScript* GetCoursePointScript(engine::GameObject* point);

    // One fixed step and one frame's distance bookkeeping, for callers that drive it by hand.
    void Step();
    void CalculateDistanceStartToPlayer();

  protected:
    void Awake() override;
    void FixedUpdate() override;
    void Update() override;

  private:
    engine::Vec3 Position(int i) const;
    CoursePointScript* Point(int i) const;
    float LegLength(int i) const;
    // Move along the current leg; true when this step reached its end.
    bool MoveStraight();
    bool MoveCurve(bool firstStepOnArc);
    void SetRotationLerp();
    void LookFrom(engine::Vec3 from, engine::Vec3 to);
    void SetNextPosition();
    void SetCoursePointData(int point);
    void CalculateDistanceStartToGoal();
};
