#include "EGameLogic/Settlers/ActorBehavior.h"

#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CActorBehavior, EGL::CActorBehavior::kClassId);
