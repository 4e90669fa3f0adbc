#pragma once
// Marks the race camera's follow target; the race controller moves the object it sits on.
#include "engine/Behaviour.h"

class DummyTargetController : public engine::Behaviour {};
