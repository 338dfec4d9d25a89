#pragma once
// All graphics maths: vectors, matrices, quaternions, planes, bounds.
#include "Platform/Gfx/Math/Bounds.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Plane.h"
#include "Platform/Gfx/Math/Quaternion.h"
#include "Platform/Gfx/Math/Vector.h"
