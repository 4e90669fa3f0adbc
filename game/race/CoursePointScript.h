#pragma once
// One waypoint of a course path: it starts either a straight leg towards the next waypoint or a
// circular arc from marker A to marker B round a centre beside their chord.
#include <vector>

#include "engine/Behaviour.h"

class CoursePointScript : public engine::Behaviour {
  public:
    // Empty: a straight waypoint. Two entries: the arc's start marker A and end marker B.
    std::vector<engine::Transform*> curveStartEnd;
    // The arc centre's distance from the chord's midpoint, in chord lengths, along the chord
    // turned +90° about the vertical.
    float originPointDeflaction = 0;
    // True: the angle decreases along the arc; false: it increases.
    bool isClockwise = false;
    // The distance to the goal is measured up to this waypoint.
    bool isGoal = false;

    bool IsCurve() const { return curveStartEnd.size() >= 2; }
    engine::Vec3 GetOriginPosition() const;
};

// deg(P) seen from an arc centre O: atan2(O.x − P.x, O.z − P.z) in degrees, −180 to 180.
float CourseAngleDeg(engine::Vec3 origin, engine::Vec3 p);
// The point on the horizontal circle of radius r round O at angle θ (radians), at O's height.
engine::Vec3 CoursePointOnCircle(engine::Vec3 origin, float r, float theta);
