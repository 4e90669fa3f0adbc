/*
 * Drives an object along a list of waypoints. Init chooses the first leg and sums the path; each
 * Step then moves along the current leg, and at its end SetNextPosition shifts PassPos and NextPos
 * and has SetCoursePointData prepare the next leg as straight or curved. Arc ends and lengths are
 * measured in the degrees of CourseAngleDeg, while the object is placed by circle angles in
 * radians. Update works out the distance from the state the steps leave behind, so PathPointNum
 * and PassPos have to change together.
 */
#include "game/race/CourseWalker.h"

#include <cmath>

#include "engine/World.h"
#include "game/race/CoursePointScript.h"

using engine::Quat;
using engine::Vec3;

namespace {
constexpr float kTwoPi = 6.2831853f;
// 0.01° in radians: the heading on an arc looks this far ahead along the circle.
constexpr float kLookAhead = 0.00017453292f;

// Leaves height out, because the arcs are horizontal circles.
float Horizontal(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

CoursePointScript* CourseWalker::GetCoursePointScript(engine::GameObject* point) {
    return point ? point->GetComponent<CoursePointScript>() : nullptr;
}

void CourseWalker::Awake() {
    myTransform = &transform();
}

// The index must be within the list. An empty slot counts as the world origin.
Vec3 CourseWalker::Position(int i) const {
    engine::Transform* t = pathpoint[static_cast<std::size_t>(i)];
    return t ? t->position() : Vec3{};
}

CoursePointScript* CourseWalker::Point(int i) const {
    engine::Transform* t = pathpoint[static_cast<std::size_t>(i)];
    return t ? GetCoursePointScript(&t->gameObject()) : nullptr;
}

float CourseWalker::LegLength(int i) const {
    CoursePointScript* p = Point(i);
    if (p && p->IsCurve() && p->curveStartEnd[0] && p->curveStartEnd[1]) {
        const Vec3 o = p->GetOriginPosition();
        const Vec3 a = p->curveStartEnd[0]->position();
        // The length is the swept angle times the circumference over 360, so 90° at radius 10
        // gives about 15.7.
        const float r = Horizontal(o, a);
        // The plain difference of the two angles, with no wrap-around across ±180°.
        return std::fabs(CourseAngleDeg(o, a) -
                         CourseAngleDeg(o, p->curveStartEnd[1]->position())) *
               (kTwoPi * r / 360.0f);
    }
    const int n = static_cast<int>(pathpoint.size());
    return (Position((i + 1) % n) - Position(i)).Length();
}

// Needs the path list to be filled first; an empty list or an index outside it changes nothing but
// myTransform. PassPos and NextPos are set before SetCoursePointData, which reads them.
void CourseWalker::Init(int s) {
    if (!myTransform) myTransform = &transform();
    const int n = static_cast<int>(pathpoint.size());
    if (n == 0 || s < 0 || s >= n) return;
    PathPointNum = s;
    PassPos = Position(s);
    NextPos = Position(s + 1 < n ? s + 1 : 0);
    SetCoursePointData(s);
    myTransform->SetPosition(PassPos);
    // The object has just been moved, so the heading is taken again from its new place and applied
    // at once, without smoothing.
    LookFrom(myTransform->position(), NextPos);
    myTransform->SetRotation(targetRotation);
    CalculateDistanceStartToGoal();
}

void CourseWalker::FixedUpdate() {
    Step();
}

void CourseWalker::Update() {
    CalculateDistanceStartToPlayer();
}

void CourseWalker::Step() {
    if (isStop || replayFlag) return;
    if (!myTransform) myTransform = &transform();
    if (!pathpoint.empty()) {
        const bool reached = isCurve ? MoveCurve(passing) : MoveStraight();
        // Remembered for the next step: if the new leg is an arc, MoveCurve then puts the object
        // at the arc's entry point instead of advancing it.
        passing = reached;
        if (reached) SetNextPosition();
    }
    // Updated last, because SetCoursePointData, reached through SetNextPosition, still needs the
    // position from before this step to tell how far the step went.
    prePosition = myTransform->position();
}

void CourseWalker::LookFrom(Vec3 from, Vec3 to) {
    // A zero view vector has no heading: keep the one there is.
    if ((to - from).Length() > 1e-6f) targetRotation = Quat::LookRotation(to - from);
}

bool CourseWalker::MoveStraight() {
    const float dt = world().time().fixedDeltaTime;
    // The angle points from NextPos back to PassPos, hence the subtractions below. It comes from
    // the leg's ends and not from the object's position, so the direction stays constant along the
    // leg. Height is not changed.
    const float a = std::atan2(PassPos.x - NextPos.x, PassPos.z - NextPos.z);
    Vec3 p = myTransform->position();
    p.x -= std::sin(a) * speed * dt;
    p.z -= std::cos(a) * speed * dt;
    myTransform->SetPosition(p);
    // One step's length is the arrival range: at speed 10 with steps of 0.02 s the leg ends once
    // the object is nearer than 0.2.
    arriavalDistance = speed * dt;
    SetRotationLerp();
    return (NextPos - p).Length() < arriavalDistance;
}

bool CourseWalker::MoveCurve(bool firstStepOnArc) {
    if (firstStepOnArc) {
        myTransform->SetPosition(CoursePointOnCircle(originPosition, radius, radian));
        return false;
    }
    const float dt = world().time().fixedDeltaTime;
    // Turns the distance of a step into an angle, so the speed along the arc matches that on a
    // straight: 0.2 units at radius 5 is 0.04 radians. A zero radius gives no motion and avoids
    // the division.
    const float omega = radius > 0 ? speed * dt / radius : 0;
    Kakusokudo += isClockwise ? -omega : omega;
    const float theta = radian + Kakusokudo;
    const Vec3 old = myTransform->position();
    const Vec3 now = CoursePointOnCircle(originPosition, radius, theta);
    myTransform->SetPosition(now);
    arriavalDistance = 1.01f * (now - old).Length();
    LookFrom(now, CoursePointOnCircle(originPosition, radius,
                                      theta + (isClockwise ? -kLookAhead : kLookAhead)));
    SetRotationLerp();
    return std::fabs(Kakusokudo * 57.29578f) > std::fabs(minDeg - maxDeg + 1);
}

void CourseWalker::SetRotationLerp() {
    // The factor grows with the game clock, so after 1 / rotationLerpSpeed seconds of play the
    // heading is taken at once on every step.
    const float t = std::min(1.0f, static_cast<float>(world().time().time) * rotationLerpSpeed);
    myTransform->SetRotation(engine::Nlerp(myTransform->rotation(), targetRotation, t));
}

// With four waypoints, reaching number 3 makes a looping walker head for waypoint 0, and on the
// next arrival the index wraps to 0 and the target is waypoint 1. Without looping, reaching number
// 3 sets the speed to 0, which ends the movement while isStop stays as it was.
void CourseWalker::SetNextPosition() {
    const int n = static_cast<int>(pathpoint.size());
    PathPointNum += 1;
    if (PathPointNum >= n) PathPointNum = 0;
    if (PathPointNum + 1 < n) {
        PassPos = NextPos;
        NextPos = Position(PathPointNum + 1);
    } else if (isLoop) {
        PassPos = NextPos;
        NextPos = Position(0);
    } else {
        Log("Path Complete !!");
        speed = 0;
        return;
    }
    SetCoursePointData(PathPointNum);
}

// Clears the previous arc's state first, so a straight leg never inherits it. A curve lacking
// either marker is treated as straight.
void CourseWalker::SetCoursePointData(int point) {
    isCurve = false;
    Kakusokudo = 0;
    CoursePointScript* p = Point(point);
    if (!p || !p->IsCurve() || !p->curveStartEnd[0] || !p->curveStartEnd[1]) {
        LookFrom(myTransform->position(), NextPos);
        return;
    }
    Log("This Point is Curve Start !!");
    isCurve = true;
    const Vec3 a = p->curveStartEnd[0]->position();
    const Vec3 b = p->curveStartEnd[1]->position();
    // A position at the origin is taken as not yet set. Marker A stands in for it, or the step
    // length below would be measured from the origin.
    if (Dot(prePosition, prePosition) < 1e-10f) {
        Log("prePosition == Zero");
        prePosition = a;
    }
    originPosition = p->GetOriginPosition();
    minDeg = CourseAngleDeg(originPosition, a);
    maxDeg = CourseAngleDeg(originPosition, b);
    radius = Horizontal(originPosition, a);
    // How far this step would carry the object past the waypoint: the arc starts that far in.
    const Vec3 pos = myTransform->position();
    const float moved = (pos - prePosition).Length();
    const float left = (pos - PassPos).Length();
    // If the last step covered 0.2 and 0.05 is left to the waypoint, the next step would overshoot
    // by 0.15, and the arc is entered that far along.
    float e = moved - left;
    if (e < 0) {
        Log("mv " + std::to_string(moved) + "  dis " + std::to_string(left));
        Log("<color=red>Errrrrrrrrrrrrrrrrrror</color>");
        e = 0;
    }
    const float s = p->isClockwise ? 1.0f : -1.0f;
    // Keeps the division below defined when the centre lies on marker A.
    const float r = radius > 0 ? radius : 1.0f;
    // The overshoot becomes degrees, is added in the direction of travel, and the sum is converted
    // as -(degrees + 90) in radians. A course angle of -90 thus gives 0, the point on the +X side
    // of the centre. The negative sign is why a clockwise arc adds degrees here but subtracts
    // radians in MoveCurve.
    radian = (minDeg + s * e * 180.0f / (r * engine::kPi) + 90.0f) * (-0.017453292f);
    isClockwise = p->isClockwise;
}

// Stops at the first waypoint marked as the goal, or at the last one if none is marked. The
// closing leg of a loop is not counted.
void CourseWalker::CalculateDistanceStartToGoal() {
    float sum = 0;
    const int n = static_cast<int>(pathpoint.size());
    for (int i = 0; i + 1 < n; ++i) {
        CoursePointScript* p = Point(i);
        if (p && p->isGoal) break;
        sum += LegLength(i);
    }
    distanceStart2Goal = sum;
    Log("Distance : " + std::to_string(sum));
}

// Adds the full length of the legs already passed to the part covered on the current one, which on
// an arc is measured by angle from marker A.
void CourseWalker::CalculateDistanceStartToPlayer() {
    const int n = static_cast<int>(pathpoint.size());
    if (n == 0 || PathPointNum < 0 || PathPointNum >= n || !myTransform) return;
    float sum = 0;
    for (int k = 0; k < PathPointNum; ++k) sum += LegLength(k);
    CoursePointScript* p = Point(PathPointNum);
    const Vec3 me = myTransform->position();
    if (p && p->IsCurve() && p->curveStartEnd[0] && p->curveStartEnd[1]) {
        const Vec3 o = p->GetOriginPosition();
        const Vec3 a = p->curveStartEnd[0]->position();
        sum += std::fabs(CourseAngleDeg(o, a) - CourseAngleDeg(o, me)) *
               (kTwoPi * Horizontal(o, a) / 360.0f);
    } else {
        sum += (me - PassPos).Length();
    }
    // With a path of 100, a covered length of 100.5 raises the flag and leaves -0.5 to go. Exactly
    // 100 does not raise it, and this method never lowers it again.
    if (sum > distanceStart2Goal) goalFlag = true;
    distancePlayer2Goal = distanceStart2Goal - sum;
}
