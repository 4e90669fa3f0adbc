#pragma once

// The four runner statistics in their stored order.
enum class ParameterType { MaxSpeed = 0, Accele = 1, Brake = 2, HP = 3 };
