/*
 * Registers the projectile launch record with the class factory by id.
 */
#include "EGameLogic/Military/ProjectileEffectCreator.h"

#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CProjectileEffectCreator, EGL::CProjectileEffectCreator::kClassId);
