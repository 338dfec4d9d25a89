#pragma once
// The commands of a siege tower sent against a wall segment.
//
// EGL::CMilCommandTowerPathToWall: the tower drives to the docking place in
// front of the segment, turns to face the wall squarely and then starts its
// battle, which docks it.
//
// EGL::CMilCommandSiegeTowerAttached: the tower stays docked at the segment
// while it lives and is docked; the command's end undocks it.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"

namespace EGL {

class CSiegeTowerBehavior;

class CMilCommandTowerPathToWall : public CMilCommandPathToPos {
public:
    static constexpr uint32_t kClassId = 0xA1077B85u;
    enum EPathState : int32_t { PathNone = 0, PathDriving = 1, PathTurning = 2 };

    CMilCommandTowerPathToWall() = default;
    CMilCommandTowerPathToWall(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t segmentId,
                               int32_t category, int32_t mode, int32_t flag);
    CMilCommandTowerPathToWall(const CMilCommandTowerPathToWall&) = default;
    CMilCommandTowerPathToWall& operator=(const CMilCommandTowerPathToWall&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandTowerPathToWall(*this); }
    bool IsPathToTargetCommand() const override { return true; }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t TargetID = 0;
    int32_t TargetCategory = 0;
    int32_t AttackMode = 0;
    int32_t AttackFlag = 1;
    int32_t PathState = PathNone;
    float TargetOrientation = 0.0f;

private:
    CSiegeTowerBehavior* GetTower() const;
    // The segment lives and the tower still takes it as its target.
    bool IsValid() const;
    void BeginTurning(CSiegeTowerBehavior& tower);
};

class CMilCommandSiegeTowerAttached : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xB9662A85u;

    CMilCommandSiegeTowerAttached() = default;
    CMilCommandSiegeTowerAttached(CBaseFightBehavior* owner, uint32_t segmentId);
    CMilCommandSiegeTowerAttached(const CMilCommandSiegeTowerAttached&) = default;
    CMilCommandSiegeTowerAttached& operator=(const CMilCommandSiegeTowerAttached&) = delete;
    // A tower still docked at the segment undocks.
    ~CMilCommandSiegeTowerAttached() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSiegeTowerAttached(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    int32_t SegmentID = 0;

private:
    CSiegeTowerBehavior* GetTower() const;
};

}  // namespace EGL
