// Feeds arbitrary stored animation behaviors to their readers: the first
// byte chooses the saved animation behavior (0), the saved extended one (1),
// the extended props of a type file (2) or the saved part animations of a
// building (3); the rest is the "root" block in
// any serialized form.  What reads is written again and must read back the
// same.  Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Animation/AnimationBehaviorProps.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/Animation/BehaviorAnimationExFaceFX.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/VisualSlots/BehaviorMultiSubAnims.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Floats are left out: a text form need not give back every bit of them.
bool AnimationFuzzSame(const EGL::CBehaviorAnimation& a, const EGL::CBehaviorAnimation& b) {
    // The list lengths are compared here, ahead of the element loop, so that the loop can index
    // both lists with a's count. With 2 entries in a and 1 in b the function returns false before
    // b.RandomAnimations[1] is touched.
    if (a.Animation != b.Animation || a.AnimCategory != b.AnimCategory || a.StartTurn != b.StartTurn ||
        a.Duration != b.Duration || a.TurnToWaitFor != b.TurnToWaitFor ||
        a.ThousandsInTurnToWaitFor != b.ThousandsInTurnToWaitFor || a.PlayBackwards != b.PlayBackwards ||
        a.Loop != b.Loop || a.RepeatinglySetRandomAnimation != b.RepeatinglySetRandomAnimation ||
        a.RandomAnimations.size() != b.RandomAnimations.size()) {
        return false;
    }
    // Entries are matched by position, so the same entries in another order count as a difference.
    for (size_t i = 0; i < a.RandomAnimations.size(); ++i) {
        const auto& x = a.RandomAnimations[i];
        const auto& y = b.RandomAnimations[i];
        if (x.Rank != y.Rank || x.AnimID != y.AnimID || x.Category != y.Category ||
            x.PlayBackwards != y.PlayBackwards || x.Loop != y.Loop) {
            return false;
        }
    }
    return true;
}

// Compares the inherited part through the base overload, then the set and the stored task
// arguments field by field.
bool AnimationFuzzSame(const EGL::CBehaviorAnimationEx& a, const EGL::CBehaviorAnimationEx& b) {
    const EGL::CTaskArgsAnimation& x = a.AnimToRestore;
    const EGL::CTaskArgsAnimation& y = b.AnimToRestore;
    // The casts pick the CBehaviorAnimation overload. Without them the call would resolve to this
    // very function and recurse without end.
    return AnimationFuzzSame(static_cast<const EGL::CBehaviorAnimation&>(a),
                             static_cast<const EGL::CBehaviorAnimation&>(b)) &&
           a.AnimSet == b.AnimSet && x.TaskType == y.TaskType && x.AnimID == y.AnimID && x.Category == y.Category &&
           x.PlayBackwards == y.PlayBackwards && x.Loop == y.Loop;
}

// Casting one level up chains the checks: the extended overload runs first and itself calls the
// plain one, so a field added to either is covered here as well.
bool AnimationFuzzSame(const EGL::CBehaviorAnimationExFaceFX& a, const EGL::CBehaviorAnimationExFaceFX& b) {
    return AnimationFuzzSame(static_cast<const EGL::CBehaviorAnimationEx&>(a),
                             static_cast<const EGL::CBehaviorAnimationEx&>(b)) &&
           a.FaceFXAnimation.View() == b.FaceFXAnimation.View() && a.FaceFXAnimGroup.View() == b.FaceFXAnimGroup.View();
}

bool AnimationFuzzSame(const EGL::CAnimationBehaviorExProps& a, const EGL::CAnimationBehaviorExProps& b) {
    // As with the random animations, equal sizes are settled first because the loop below indexes
    // b by a's count.
    if (a.AnimSet != b.AnimSet || a.DefaultAnimation != b.DefaultAnimation ||
        a.ExtraAnimSets.size() != b.ExtraAnimSets.size()) {
        return false;
    }
    for (size_t i = 0; i < a.ExtraAnimSets.size(); ++i) {
        if (a.ExtraAnimSets[i].Model != b.ExtraAnimSets[i].Model ||
            a.ExtraAnimSets[i].AnimSet != b.ExtraAnimSets[i].AnimSet) {
            return false;
        }
    }
    return true;
}

// Floats are left out here too.
bool AnimationFuzzSame(const EGL::CBehaviorMultiSubAnims& a, const EGL::CBehaviorMultiSubAnims& b) {
    if (a.Args.Count != b.Args.Count) return false;
    // The loop covers the fixed kParts slots whatever Count says, and does not skip inactive ones:
    // the animation of a slot with Active unset must survive the round trip too.
    for (int i = 0; i < EGL::CBehaviorMultiSubAnims::kParts; ++i) {
        const auto& x = a.Args.SubAnims[i];
        const auto& y = b.Args.SubAnims[i];
        if (x.Active != y.Active || x.Animation.Animation != y.Animation.Animation ||
            x.Animation.StartTurn != y.Animation.StartTurn || x.Animation.Duration != y.Animation.Duration ||
            x.Animation.PlayBackwards != y.Animation.PlayBackwards || x.Animation.Loop != y.Animation.Loop) {
            return false;
        }
    }
    return true;
}

// Reads one object of the chosen type and, if that succeeds, sends it through the round trip into
// a second, fresh object. The overloads of AnimationFuzzSame must be declared above this template:
// one added below it would not be found, and a derived type would quietly be compared by its base
// overload.
template <class T>
void AnimationFuzzOne(const uint8_t* data, size_t size) {
    T object;
    // Input the reader turns down ends here; only an object that was read has to survive being
    // written.
    if (!TwFuzz::ReadRootBlock(data, size, object)) return;
    T again;
    // AnimationFuzzSame is an overloaded name and cannot be passed as it is; the lambda's
    // parameter types select the overload for T.
    TwFuzz::RootBlockRoundTrip(object, again, [](const T& a, const T& b) { return AnimationFuzzSame(a, b); });
}

// The vocabularies the stored forms name: animations, categories, sets and
// models, and the task types (through a task-list manager, which fills them).
void AnimationFuzzRegisterNames() {
    // Held through a pointer that is never deleted, so the managers last until the process ends
    // and no destructor takes them away at exit.
    static auto* owned = new std::vector<std::unique_ptr<Tw::CIDManager>>();
    const struct {
        uint32_t key;
        std::vector<const char*> names;
    } vocabularies[] = {
        {EGL::CAnimCategory::kAnimationsKey, {"U_Idle", "U_Walk", "U_Work"}},
        {EGL::CAnimCategory::kAnimCategoriesKey, {"Idle", "Walk"}},
        {EGL::CAnimationSets::kAnimSetsKey, {"AS_Worker", "AS_Soldier"}},
        {EGL::kModelsIDManagerKey, {"U_Worker", "U_WorkerCart"}},
    };
    for (const auto& vocabulary : vocabularies) {
        // A manager that already exists under this key is reused. A new one must be findable by
        // its key as soon as it is constructed, since the lookup below uses the result unchecked.
        if (Tw::GetIDManagerByKey(vocabulary.key) == nullptr) {
            owned->push_back(std::make_unique<Tw::CIDManager>(vocabulary.key, "AnimationFuzz"));
        }
        Tw::CIDManager* names = Tw::GetIDManagerByKey(vocabulary.key);
        for (const char* name : vocabulary.names) {
            // An ID of 0 means the name is unknown, so names already present keep their IDs and
            // are not registered twice.
            if (names->GetIDByName(name) == 0) names->RegisterID(name);
        }
    }
    // Created once and kept for the whole run, like the managers above.
    static auto* lists = new EGL::CTaskListMgr();
    (void)lists;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The names come first because both the seeds below and the later inputs refer to them.
    AnimationFuzzRegisterNames();
    if (const char* folder = TwFuzz::SeedFolder()) {
        // Taking the base class by reference lets one lambda fill the shared fields of the plain,
        // extended and face behaviors.
        const auto fill = [](EGL::CBehaviorAnimation& animation) {
            animation.Animation = 2;
            animation.AnimCategory = 1;
            animation.StartTurn = 40;
            animation.Duration = 7;
            animation.TurnToWaitFor = 50;
            animation.ThousandsInTurnToWaitFor = 500;
            animation.RandomAnimations = {{3, 1, 1, false, true}, {1, 3, 0, true, false}};
        };
        EGL::CBehaviorAnimation plain;
        fill(plain);
        EGL::CBehaviorAnimationEx behavior;
        fill(behavior);
        behavior.AnimSet = 1;
        behavior.AnimToRestore = EGL::CTaskArgsAnimation(EGL::TASK_OVERRIDE_ANIM, 3, false, 2, true);
        EGL::CBehaviorAnimationExFaceFX face;
        fill(face);
        face.FaceFXAnimation = "smile_big";
        face.FaceFXAnimGroup = "Faces";
        EGL::CAnimationBehaviorExProps props;
        props.AnimSet = 1;
        props.DefaultAnimation = 1;
        props.ExtraAnimSets = {{2, 2}};
        EGL::CBehaviorMultiSubAnims parts;
        parts.Args.Count = 45;
        parts.Args.SubAnims[0].Animation = {3, 40, 0, 1.0f, 0, 1};
        parts.Args.SubAnims[0].Active = 1;
        parts.Args.SubAnims[2].Animation = {1, 10, 12, 1.0f, 1, 1};
        // Writes five seeds for each serialized form. The leading byte, 0 to 4, must match the
        // case that LLVMFuzzerTestOneInput picks for that type, or the seed would go to another
        // type's reader.
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            const std::string m = std::to_string(mode);
            // The count constructor is needed for the zero byte: a "\0" literal would give an
            // empty string and the selector would be lost.
            TwFuzz::WriteSeed(folder, "animation" + m,
                              std::string(1, '\0') + TwFuzz::WriteRootBlock(plain, mode));
            TwFuzz::WriteSeed(folder, "extended" + m, std::string(1, '\1') + TwFuzz::WriteRootBlock(behavior, mode));
            TwFuzz::WriteSeed(folder, "props" + m, std::string(1, '\2') + TwFuzz::WriteRootBlock(props, mode));
            TwFuzz::WriteSeed(folder, "parts" + m, std::string(1, '\3') + TwFuzz::WriteRootBlock(parts, mode));
            TwFuzz::WriteSeed(folder, "face" + m, std::string(1, '\4') + TwFuzz::WriteRootBlock(face, mode));
        }
        // A run that writes seeds stops here and never starts fuzzing.
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // At least one byte is needed for the selector; inputs above 262144 bytes are skipped to keep
    // each run short.
    if (size < 1 || size > (1u << 18)) return 0;
    // The remainder gives every byte value a reader: 7 selects the props (7 % 5 = 2) and 255 the
    // plain behavior (255 % 5 = 0).
    switch (data[0] % 5) {
        case 0:
            AnimationFuzzOne<EGL::CBehaviorAnimation>(data + 1, size - 1);
            break;
        case 1:
            AnimationFuzzOne<EGL::CBehaviorAnimationEx>(data + 1, size - 1);
            break;
        case 2:
            AnimationFuzzOne<EGL::CAnimationBehaviorExProps>(data + 1, size - 1);
            break;
        case 3:
            AnimationFuzzOne<EGL::CBehaviorMultiSubAnims>(data + 1, size - 1);
            break;
        // Only remainder 4 gets here, the behavior with the face animation names.
        default:
            AnimationFuzzOne<EGL::CBehaviorAnimationExFaceFX>(data + 1, size - 1);
            break;
    }
    return 0;
}
